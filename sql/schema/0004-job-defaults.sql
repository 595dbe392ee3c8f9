-- Image trims and head guides per image type (-2 individual, -1 group). A row belongs to a
-- job (JobID set, SeasonID and WorkspaceID NULL) or is a default of a scope (JobID NULL);
-- a new job copies the most specific default of its scope for each image type. A job holds
-- at most one row per image type, so writers update on a duplicate key.

CREATE TABLE ImageTrims (
  ImageTrimID INT NOT NULL AUTO_INCREMENT,
  JobID INT NULL,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  ImageType SMALLINT NOT NULL,
  IsOn TINYINT NOT NULL DEFAULT 0,
  X DOUBLE NOT NULL DEFAULT 1,
  Y DOUBLE NOT NULL DEFAULT 1,
  PRIMARY KEY (ImageTrimID),
  UNIQUE KEY ImageTrims_Job (JobID, ImageType),
  CONSTRAINT ImageTrims_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT ImageTrims_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
  CONSTRAINT ImageTrims_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
  CONSTRAINT ImageTrims_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Top, Bottom and Center in whole percent.
CREATE TABLE HeadGuides (
  HeadGuideID INT NOT NULL AUTO_INCREMENT,
  JobID INT NULL,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  ImageType SMALLINT NOT NULL,
  IsOn TINYINT NOT NULL DEFAULT 0,
  X DOUBLE NOT NULL DEFAULT 0.5,
  Y DOUBLE NOT NULL DEFAULT 0.08,
  Top DOUBLE NOT NULL DEFAULT 82,
  Bottom DOUBLE NOT NULL DEFAULT 200,
  Center DOUBLE NOT NULL DEFAULT 300,
  PRIMARY KEY (HeadGuideID),
  UNIQUE KEY HeadGuides_Job (JobID, ImageType),
  CONSTRAINT HeadGuides_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT HeadGuides_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
  CONSTRAINT HeadGuides_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
  CONSTRAINT HeadGuides_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
