-- What each image of a job is matched to: at most one row per image, none for an image
-- that is matched to nothing. Exactly one of SubjectID, FamilyID, FolderID and
-- Miscellaneous (a free text) is set in a row the program writes; a reader takes the first
-- that is not NULL in that order. IsLocked and IsPrimary are 0 or 1.
--
-- A match goes with its subject, family or folder: the row holds nothing else worth
-- keeping, and an image without a row is unmatched with neither flag, as the program
-- reads it. The image itself stays.
--
-- ImageID names a row of the job's image table, which is not part of this schema yet; the
-- reference to it comes with that table.

CREATE TABLE ImageMatches (
  ImageID INT NOT NULL,
  IsLocked TINYINT NOT NULL DEFAULT 0,
  IsPrimary TINYINT NOT NULL DEFAULT 0,
  SubjectID INT NULL,
  FamilyID INT NULL,
  FolderID INT NULL,
  Miscellaneous VARCHAR(255) NULL,
  PRIMARY KEY (ImageID),
  KEY ImageMatches_Subject (SubjectID),
  KEY ImageMatches_Family (FamilyID),
  KEY ImageMatches_Folder (FolderID),
  CONSTRAINT ImageMatches_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE,
  CONSTRAINT ImageMatches_Family FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE,
  CONSTRAINT ImageMatches_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
