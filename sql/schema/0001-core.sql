-- The job database's core tables: settings, the scopes a job belongs to (season,
-- workspace, account, offer), the jobs with their settings and folder lists, preview
-- sub-samples and detail field definitions.
--
-- Scoped rows (Paths, Fields, Offers) carry SeasonID, WorkspaceID, AccountID and JobID;
-- NULL means "any". Rows that belong to a job go with the job; rows scoped to a season,
-- workspace or account go with it. A job itself keeps its scope: a season, workspace or
-- account that jobs use cannot be deleted.
--
-- Ids are signed INT: the program reads them as 32-bit signed integers.

CREATE TABLE Settings (
  KeyName VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  TextValue MEDIUMTEXT NULL,
  IntegerValue INT NULL,
  FloatValue DOUBLE NULL,
  DateValue DATETIME NULL,
  BlobValue LONGBLOB NULL,
  PRIMARY KEY (KeyName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Seasons (
  SeasonID INT NOT NULL AUTO_INCREMENT,
  SeasonKey VARCHAR(64) NOT NULL,
  Code VARCHAR(64) NULL,
  Description VARCHAR(255) NULL,
  IsDefault TINYINT NOT NULL DEFAULT 0,
  IsActive TINYINT NOT NULL DEFAULT 1,
  PRIMARY KEY (SeasonID),
  UNIQUE KEY Seasons_SeasonKey (SeasonKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Workspaces (
  WorkspaceID INT NOT NULL AUTO_INCREMENT,
  WorkspaceKey VARCHAR(64) NOT NULL,
  Code VARCHAR(64) NULL,
  Description VARCHAR(255) NULL,
  IsDefault TINYINT NOT NULL DEFAULT 0,
  IsActive TINYINT NOT NULL DEFAULT 1,
  PRIMARY KEY (WorkspaceID),
  UNIQUE KEY Workspaces_WorkspaceKey (WorkspaceKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Accounts (
  AccountID INT NOT NULL AUTO_INCREMENT,
  AccountKey VARCHAR(64) NOT NULL,
  Code VARCHAR(64) NULL,
  Description VARCHAR(255) NULL,
  IsDefault TINYINT NOT NULL DEFAULT 0,
  IsActive TINYINT NOT NULL DEFAULT 1,
  PRIMARY KEY (AccountID),
  UNIQUE KEY Accounts_AccountKey (AccountKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Jobs (
  JobID INT NOT NULL AUTO_INCREMENT,
  JobKey VARCHAR(32) NOT NULL,
  JobGID VARCHAR(255) NULL,
  Name VARCHAR(255) NOT NULL,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  OfferID INT NULL,
  Auxiliary VARCHAR(255) NULL,
  IsPrePaid TINYINT NOT NULL DEFAULT 1,
  IsPrimaryImageFirst TINYINT NOT NULL DEFAULT 0,
  IsActive TINYINT NOT NULL DEFAULT 1,
  Notes MEDIUMTEXT NULL,
  PRIMARY KEY (JobID),
  UNIQUE KEY Jobs_JobKey (JobKey),
  KEY Jobs_Name (Name),
  CONSTRAINT Jobs_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID),
  CONSTRAINT Jobs_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID),
  CONSTRAINT Jobs_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- An offer is either scoped (an offer of the portal, found by its key) or the price list
-- of one job (JobID set, at most one per job).
CREATE TABLE Offers (
  OfferID INT NOT NULL AUTO_INCREMENT,
  OfferKey VARCHAR(64) NULL,
  JobID INT NULL,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  Code VARCHAR(64) NULL,
  Description VARCHAR(255) NULL,
  Currency CHAR(3) NULL,
  IsDefault TINYINT NOT NULL DEFAULT 0,
  IsActive TINYINT NOT NULL DEFAULT 1,
  PRIMARY KEY (OfferID),
  UNIQUE KEY Offers_OfferKey (OfferKey),
  UNIQUE KEY Offers_JobID (JobID),
  CONSTRAINT Offers_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT Offers_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
  CONSTRAINT Offers_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
  CONSTRAINT Offers_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Deleting a job's own offer (an emptied price list) leaves the job without an offer.
-- Deleting a job sets its OfferID to NULL first, so its own offer can go with it.
ALTER TABLE Jobs
  ADD CONSTRAINT Jobs_Offer FOREIGN KEY (OfferID) REFERENCES Offers (OfferID) ON DELETE SET NULL;

CREATE TABLE JobSettings (
  JobID INT NOT NULL,
  KeyName VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  TextValue MEDIUMTEXT NULL,
  IntegerValue INT NULL,
  FloatValue DOUBLE NULL,
  DateValue DATETIME NULL,
  BlobValue LONGBLOB NULL,
  PRIMARY KEY (JobID, KeyName),
  CONSTRAINT JobSettings_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Type: 0 auxiliary files, 1 images, 2 graphics, 3 templates, 4 backgrounds.
-- Job folder lists read rows with Used 0 or 1.
CREATE TABLE Paths (
  PathID INT NOT NULL AUTO_INCREMENT,
  Type SMALLINT NOT NULL,
  Path VARCHAR(1024) NOT NULL,
  Sequence INT NOT NULL DEFAULT 0,
  Used TINYINT NOT NULL DEFAULT 0,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  JobID INT NULL,
  PRIMARY KEY (PathID),
  KEY Paths_Type (Type, Sequence),
  CONSTRAINT Paths_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
  CONSTRAINT Paths_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
  CONSTRAINT Paths_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE,
  CONSTRAINT Paths_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Preview sizes offered for new jobs, per image type (-2 individual, -1 group).
CREATE TABLE SubSamples (
  SubSampleID INT NOT NULL AUTO_INCREMENT,
  Type SMALLINT NOT NULL,
  Description VARCHAR(255) NULL,
  IsDefault TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (SubSampleID),
  KEY SubSamples_Type (Type)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE SubSampleSizes (
  SubSampleID INT NOT NULL,
  Size INT NOT NULL,
  Quality INT NOT NULL,
  PRIMARY KEY (SubSampleID, Size),
  CONSTRAINT SubSampleSizes_SubSample FOREIGN KEY (SubSampleID) REFERENCES SubSamples (SubSampleID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Detail field definitions. FieldSet: 1 job, 2 folders, 3 subjects, 4 images, 5 families.
-- Type 0 to 6 (text, integer, real, date, currency, yes/no, graphic); Special 0 to 11.
-- A field for all jobs is a column of its kind's details table, so its name is an identifier.
CREATE TABLE Fields (
  FieldID INT NOT NULL AUTO_INCREMENT,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  JobID INT NULL,
  FieldSet SMALLINT NOT NULL,
  Sequence INT NULL,
  Name VARCHAR(64) NOT NULL,
  Type SMALLINT NOT NULL DEFAULT 0,
  Special SMALLINT NULL,
  Value TEXT NULL,
  PRIMARY KEY (FieldID),
  KEY Fields_FieldSet (FieldSet, JobID),
  CONSTRAINT Fields_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
  CONSTRAINT Fields_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
  CONSTRAINT Fields_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE,
  CONSTRAINT Fields_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The schema number this database holds; the program accepts a database whose version is
-- at least, and whose compatibility is at most, its own number.
INSERT INTO Settings (KeyName, IntegerValue) VALUES
  ('SchemaVersion', 2460221),
  ('SchemaCompatibility', 2460221);
