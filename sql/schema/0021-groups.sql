-- The group pages of a job: one GroupPages row per page, with its versions, image entries,
-- rows of names, name positions and the faces of positions.
--
-- A page belongs to one folder; a deleted folder leaves its pages without one (FolderID
-- NULL). Everything else of a page goes with its GroupPages row, a row of names takes its
-- positions with it and a position its face: the store deletes only the parent rows.
--
-- Sequence, RowNumber and RowPosition count from 1; RowNumber 0 holds the names placed on
-- the page outside the rows. A version row with Code NULL is the page's base version.
-- Small numbers are signed SMALLINT: CopiesFrom -1 (the explicit count plus the extra
-- copies) is a stored value.
--
-- The versions, images and faces have no AUTO_INCREMENT column: they are written with
-- LAST_INSERT_ID() as their page or position, and a new page's id is read with
-- LAST_INSERT_ID() after its versions and images.

CREATE TABLE GroupPages (
  GroupPageID INT NOT NULL AUTO_INCREMENT,
  GroupPageKey VARCHAR(32) NULL,
  JobID INT NOT NULL,
  FolderID INT NULL,
  Description VARCHAR(1024) NULL,
  SubType VARCHAR(255) NULL,
  CopiesFrom SMALLINT NOT NULL DEFAULT 0,
  ExplicitCopies SMALLINT NOT NULL DEFAULT 0,
  ExtraCopies SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (GroupPageID),
  KEY GroupPages_Key (JobID, GroupPageKey),
  KEY GroupPages_Folder (FolderID),
  CONSTRAINT GroupPages_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT GroupPages_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE GroupPageVersions (
  GroupPageID INT NOT NULL,
  Sequence SMALLINT NOT NULL,
  Code VARCHAR(255) NULL,
  Description VARCHAR(1024) NULL,
  ExcludeOnline SMALLINT NOT NULL DEFAULT 0,
  PageLayout VARCHAR(255) NULL,
  NameFormat VARCHAR(1024) NULL,
  PRIMARY KEY (GroupPageID, Sequence),
  CONSTRAINT GroupPageVersions_Page FOREIGN KEY (GroupPageID) REFERENCES GroupPages (GroupPageID)
    ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- An image deleted from the job leaves the pages that showed it.
CREATE TABLE GroupPageImages (
  GroupPageID INT NOT NULL,
  Sequence SMALLINT NOT NULL,
  ImageID INT NULL,
  Description VARCHAR(1024) NULL,
  PRIMARY KEY (GroupPageID, Sequence),
  KEY GroupPageImages_Image (ImageID),
  CONSTRAINT GroupPageImages_Page FOREIGN KEY (GroupPageID) REFERENCES GroupPages (GroupPageID)
    ON DELETE CASCADE,
  CONSTRAINT GroupPageImages_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE GroupPageRows (
  GroupPageID INT NOT NULL,
  RowNumber SMALLINT NOT NULL,
  Type SMALLINT NOT NULL DEFAULT 0,
  Description VARCHAR(1024) NULL,
  PRIMARY KEY (GroupPageID, RowNumber),
  CONSTRAINT GroupPageRows_Page FOREIGN KEY (GroupPageID) REFERENCES GroupPages (GroupPageID)
    ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A position belongs to its row: no position stands under a row number without a row. A
-- deleted subject leaves its positions in place without one.
CREATE TABLE GroupPageRowNames (
  GroupPageRowNameID INT NOT NULL AUTO_INCREMENT,
  GroupPageID INT NOT NULL,
  RowNumber SMALLINT NOT NULL,
  RowPosition SMALLINT NOT NULL,
  Type SMALLINT NOT NULL DEFAULT 0,
  Text VARCHAR(1024) NULL,
  SubjectID INT NULL,
  Prefix VARCHAR(255) NULL,
  Suffix VARCHAR(255) NULL,
  PRIMARY KEY (GroupPageRowNameID),
  UNIQUE KEY GroupPageRowNames_Place (GroupPageID, RowNumber, RowPosition),
  KEY GroupPageRowNames_Subject (SubjectID),
  CONSTRAINT GroupPageRowNames_Row FOREIGN KEY (GroupPageID, RowNumber)
    REFERENCES GroupPageRows (GroupPageID, RowNumber) ON DELETE CASCADE,
  CONSTRAINT GroupPageRowNames_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- TemplateType and TemplateValue are both NULL unless the face has a template.
CREATE TABLE GroupPageRowNameFaces (
  GroupPageRowNameID INT NOT NULL,
  FaceID VARCHAR(255) NOT NULL,
  CaptureX DOUBLE NULL,
  CaptureY DOUBLE NULL,
  CaptureCX DOUBLE NULL,
  CaptureCY DOUBLE NULL,
  TemplateType INT UNSIGNED NULL,
  TemplateValue LONGBLOB NULL,
  SubjectID INT NULL,
  PRIMARY KEY (GroupPageRowNameID),
  KEY GroupPageRowNameFaces_Subject (SubjectID),
  CONSTRAINT GroupPageRowNameFaces_Name FOREIGN KEY (GroupPageRowNameID)
    REFERENCES GroupPageRowNames (GroupPageRowNameID) ON DELETE CASCADE,
  CONSTRAINT GroupPageRowNameFaces_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID)
    ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;
