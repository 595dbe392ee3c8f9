-- The picture resources of a job: backgrounds, masks and graphics, each stored once per
-- job under its content key (Image and Bitmap hold reduced copies; the full pictures live
-- in the auxiliary database), and the colour space of each image type with the embedded
-- ICC profiles it may name. Keys are base64 texts, so they compare by their bytes; writers
-- rely on the unique keys over (JobID, key) to find an equal resource again.

CREATE TABLE Backgrounds (
  BackgroundID INT NOT NULL AUTO_INCREMENT,
  JobID INT NOT NULL,
  BackgroundKey VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  Image LONGBLOB NULL,
  Code VARCHAR(255) NOT NULL DEFAULT '',
  Source TEXT NULL,
  PRIMARY KEY (BackgroundID),
  UNIQUE KEY Backgrounds_Key (JobID, BackgroundKey),
  KEY Backgrounds_Code (JobID, Code),
  CONSTRAINT Backgrounds_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE Masks (
  MaskID INT NOT NULL AUTO_INCREMENT,
  JobID INT NOT NULL,
  MaskKey VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  Image LONGBLOB NULL,
  Code TEXT NULL,
  PRIMARY KEY (MaskID),
  UNIQUE KEY Masks_Key (JobID, MaskKey),
  CONSTRAINT Masks_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- MaskColor is a COLORREF (0x00BBGGRR); NULL when no colour shows transparent.
CREATE TABLE Graphics (
  GraphicID INT NOT NULL AUTO_INCREMENT,
  JobID INT NOT NULL,
  GraphicKey VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  Bitmap LONGBLOB NULL,
  Vector LONGBLOB NULL,
  MaskColor INT NULL,
  MaskBitmap LONGBLOB NULL,
  Name VARCHAR(255) NULL,
  Source TEXT NULL,
  PRIMARY KEY (GraphicID),
  UNIQUE KEY Graphics_Key (JobID, GraphicKey),
  CONSTRAINT Graphics_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

CREATE TABLE ColorProfiles (
  ColorProfileID INT NOT NULL AUTO_INCREMENT,
  JobID INT NOT NULL,
  ColorProfileKey VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  Image LONGBLOB NOT NULL,
  PRIMARY KEY (ColorProfileID),
  UNIQUE KEY ColorProfiles_Key (JobID, ColorProfileKey),
  CONSTRAINT ColorProfiles_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- ImageType -2 individual, -1 group images. ColorSpace 1 to 9 a built-in colour space, -1
-- the printer's; NULL with ColorProfileID set for an embedded profile.
CREATE TABLE ImageDefaultColors (
  JobID INT NOT NULL,
  ImageType SMALLINT NOT NULL,
  ColorSpace SMALLINT NULL,
  ColorProfileID INT NULL,
  PRIMARY KEY (JobID, ImageType),
  CONSTRAINT ImageDefaultColors_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT ImageDefaultColors_Profile FOREIGN KEY (ColorProfileID) REFERENCES ColorProfiles (ColorProfileID)
    ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;
