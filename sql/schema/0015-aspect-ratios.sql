-- The crop proportions of each image type (-2 individual, -1 group). A row belongs to a
-- job (JobID set, SeasonID and WorkspaceID NULL) or to an enclosing scope (JobID NULL: a
-- season, workspace or account, or with all three NULL every job); a job sees its own
-- rows beside those of its scope. Sequence numbers a scope's rows of one type from 1.
-- Writers update on a duplicate key: a job's rows are keyed by (JobID, ImageType,
-- Sequence); a scope's rows, whose JobID is NULL and so never a duplicate there, by
-- ScopeKey, which stands for their three scope columns (NULL as 0).
-- Color is red * 65536 + green * 256 + blue.

CREATE TABLE AspectRatios (
  AspectRatioID INT NOT NULL AUTO_INCREMENT,
  SeasonID INT NULL,
  WorkspaceID INT NULL,
  AccountID INT NULL,
  JobID INT NULL,
  ImageType SMALLINT NOT NULL,
  Sequence SMALLINT NOT NULL,
  Description VARCHAR(255) NOT NULL DEFAULT '',
  X INT NOT NULL DEFAULT 1,
  Y INT NOT NULL DEFAULT 1,
  Color INT UNSIGNED NOT NULL DEFAULT 0,
  IsOn TINYINT NOT NULL DEFAULT 1,
  ScopeKey VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin AS (IF(JobID IS NULL,
    CONCAT_WS(':', IFNULL(SeasonID, 0), IFNULL(WorkspaceID, 0), IFNULL(AccountID, 0)), NULL)) PERSISTENT,
  PRIMARY KEY (AspectRatioID),
  UNIQUE KEY AspectRatios_Job (JobID, ImageType, Sequence),
  UNIQUE KEY AspectRatios_Scope (ScopeKey, ImageType, Sequence),
  CONSTRAINT AspectRatios_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT AspectRatios_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
  CONSTRAINT AspectRatios_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
  CONSTRAINT AspectRatios_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;
