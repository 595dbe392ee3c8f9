-- The images of a job: one Images row per image, and the rows that belong to it (pictures,
-- crop views, own mask, chroma key, faces, marks, poses, retouch stamps, detail values).
--
-- Type: -1 group image, -2 individual image. Number orders the images of one job and type;
-- it is unique there, so every statement that moves numbers up moves the highest first.
-- Yes/no columns hold 0 or 1.
--
-- The store deletes an image's Images row only, and a crop view's ImageViewSets row only:
-- everything that belongs to them goes with them. An image's own rows carry no
-- AUTO_INCREMENT column where they are written with LAST_INSERT_ID() as the image's id: the
-- new image's id is read with LAST_INSERT_ID() after them. Where a table needs a key of its
-- own (owner columns that may be NULL), its inserts never come between an image's insert
-- and that read.
--
-- MaskID and BackgroundID name rows of the job's masks and backgrounds, which are not part
-- of this schema yet; their references come with those tables.

CREATE TABLE Images (
  ImageID INT NOT NULL AUTO_INCREMENT,
  JobID INT NOT NULL,
  ImageGID VARCHAR(32) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL,
  ImageKey VARCHAR(32) NULL,
  Type SMALLINT NOT NULL,
  Number INT NOT NULL,
  CreatedAt DATETIME NULL,
  CreatedBy VARCHAR(255) NULL,
  FolderID INT NULL,
  Path VARCHAR(1024) NULL,
  Filename VARCHAR(255) NULL,
  Name VARCHAR(255) NULL,
  Orientation SMALLINT NOT NULL DEFAULT 0,
  FlipVertical TINYINT NOT NULL DEFAULT 0,
  FlipHorizontal TINYINT NOT NULL DEFAULT 0,
  Rotate INT NOT NULL DEFAULT 0,
  TrimX INT UNSIGNED NULL,
  TrimY INT UNSIGNED NULL,
  Scale DOUBLE NOT NULL DEFAULT 1,
  CropX DOUBLE NOT NULL DEFAULT 0,
  CropY DOUBLE NOT NULL DEFAULT 0,
  SharpenOn TINYINT NOT NULL DEFAULT 0,
  SharpenKernel SMALLINT NOT NULL DEFAULT 3,
  SharpenStrength SMALLINT NOT NULL DEFAULT 100,
  CcRed INT NOT NULL DEFAULT 0,
  CcGreen INT NOT NULL DEFAULT 0,
  CcBlue INT NOT NULL DEFAULT 0,
  CcIntensity INT NOT NULL DEFAULT 0,
  CcContrast INT NOT NULL DEFAULT 0,
  CcSaturation INT NOT NULL DEFAULT 0,
  IsOff TINYINT NOT NULL DEFAULT 0,
  IsTagged TINYINT NOT NULL DEFAULT 0,
  IsDuplicate TINYINT NOT NULL DEFAULT 0,
  IsInLab TINYINT NOT NULL DEFAULT 0,
  Preference SMALLINT NOT NULL DEFAULT 0,
  MaskOn TINYINT NOT NULL DEFAULT 0,
  MaskID INT NULL,
  BackgroundOn TINYINT NOT NULL DEFAULT 0,
  BackgroundID INT NULL,
  PRIMARY KEY (ImageID),
  UNIQUE KEY Images_Number (JobID, Type, Number),
  KEY Images_Key (JobID, ImageKey),
  KEY Images_ImageKey (ImageKey),
  KEY Images_GID (JobID, ImageGID),
  KEY Images_Filename (JobID, Filename),
  KEY Images_Name (Name),
  KEY Images_Folder (FolderID),
  KEY Images_Mask (MaskID),
  KEY Images_Background (BackgroundID),
  CONSTRAINT Images_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
  CONSTRAINT Images_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- The draft picture and, unless the image is linked to its file, the final picture.
CREATE TABLE ImageBitmaps (
  ImageID INT NOT NULL,
  Thumbnail LONGBLOB NULL,
  Original LONGBLOB NULL,
  PRIMARY KEY (ImageID),
  CONSTRAINT ImageBitmaps_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- The named crop views of a job. A code names one view per job whatever its letter case:
-- adding an existing code answers that view.
CREATE TABLE ImageViewSets (
  ImageViewID INT NOT NULL AUTO_INCREMENT,
  JobID INT NOT NULL,
  Code VARCHAR(512) NOT NULL,
  ImageViewKey VARCHAR(32) NULL,
  PRIMARY KEY (ImageViewID),
  UNIQUE KEY ImageViewSets_Code (JobID, Code),
  CONSTRAINT ImageViewSets_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- An image's crop in a view, relative to the image's own crop; no row is the identity.
CREATE TABLE ImageViews (
  ImageViewID INT NOT NULL,
  ImageID INT NOT NULL,
  Scale DOUBLE NOT NULL DEFAULT 1,
  CropX DOUBLE NOT NULL DEFAULT 0,
  CropY DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ImageViewID, ImageID),
  KEY ImageViews_Image (ImageID),
  CONSTRAINT ImageViews_View FOREIGN KEY (ImageViewID) REFERENCES ImageViewSets (ImageViewID) ON DELETE CASCADE,
  CONSTRAINT ImageViews_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- The image's own mask file and its settings.
CREATE TABLE ImageMasks (
  ImageID INT NOT NULL,
  Filename VARCHAR(255) NULL,
  Auto SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  Black SMALLINT UNSIGNED NOT NULL DEFAULT 0,
  White SMALLINT UNSIGNED NOT NULL DEFAULT 255,
  CropX DOUBLE NOT NULL DEFAULT 0,
  CropY DOUBLE NOT NULL DEFAULT 0,
  Scale DOUBLE NOT NULL DEFAULT 1,
  Rotate DOUBLE NOT NULL DEFAULT 0,
  Blur DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ImageID),
  CONSTRAINT ImageMasks_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Profile, Opaque and Garbage are packed texts (zlib, then base64).
CREATE TABLE ImageChromaKeys (
  ImageID INT NOT NULL,
  IsOn TINYINT NOT NULL DEFAULT 0,
  Profile MEDIUMTEXT NULL,
  Opaque MEDIUMTEXT NULL,
  Garbage MEDIUMTEXT NULL,
  PRIMARY KEY (ImageID),
  CONSTRAINT ImageChromaKeys_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A row says that faces were detected for the image, also when none were found.
CREATE TABLE ImageFaceControls (
  ImageID INT NOT NULL,
  Options TEXT NULL,
  PRIMARY KEY (ImageID),
  CONSTRAINT ImageFaceControls_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Eye estimates: +confidence for open, -confidence for closed, NULL for unknown.
CREATE TABLE ImageFaces (
  ImageID INT NOT NULL,
  FaceIndex INT NOT NULL,
  CaptureX DOUBLE NOT NULL DEFAULT 0,
  CaptureY DOUBLE NOT NULL DEFAULT 0,
  CaptureCX DOUBLE NOT NULL DEFAULT 0,
  CaptureCY DOUBLE NOT NULL DEFAULT 0,
  Landmarks MEDIUMBLOB NULL,
  PitchAngle DOUBLE NOT NULL DEFAULT 0,
  YawAngle DOUBLE NOT NULL DEFAULT 0,
  RollAngle DOUBLE NOT NULL DEFAULT 0,
  LeftEyeEstimate DOUBLE NULL,
  RightEyeEstimate DOUBLE NULL,
  TemplateType INT UNSIGNED NOT NULL DEFAULT 0,
  TemplateValue MEDIUMBLOB NULL,
  PRIMARY KEY (ImageID, FaceIndex),
  CONSTRAINT ImageFaces_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- NULL for a mark that is not set.
CREATE TABLE ImageMarks (
  ImageID INT NOT NULL,
  Head DOUBLE NULL,
  Feet DOUBLE NULL,
  Navel DOUBLE NULL,
  PRIMARY KEY (ImageID),
  CONSTRAINT ImageMarks_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- The pose an image has for the subject, family or folder it shows; one of the three is
-- set. A pose names one image per owner: giving it to another image moves the row. NULLs
-- never meet in a unique key, so each owner has a key of its own.
CREATE TABLE ImagePoses (
  ImagePoseID INT NOT NULL AUTO_INCREMENT,
  ImageID INT NOT NULL,
  SubjectID INT NULL,
  FamilyID INT NULL,
  FolderID INT NULL,
  Pose VARCHAR(64) NOT NULL,
  PRIMARY KEY (ImagePoseID),
  UNIQUE KEY ImagePoses_Subject (SubjectID, Pose),
  UNIQUE KEY ImagePoses_Family (FamilyID, Pose),
  UNIQUE KEY ImagePoses_Folder (FolderID, Pose),
  KEY ImagePoses_Image (ImageID),
  CONSTRAINT ImagePoses_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE,
  CONSTRAINT ImagePoses_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE,
  CONSTRAINT ImagePoses_Family FOREIGN KEY (FamilyID) REFERENCES Families (FamilyID) ON DELETE CASCADE,
  CONSTRAINT ImagePoses_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- One row per retouch stamp; RetouchedAt is the server's time.
CREATE TABLE ImageRetouches (
  ImageRetouchID INT NOT NULL AUTO_INCREMENT,
  ImageID INT NOT NULL,
  RetouchedAt DATETIME NULL,
  RetouchedBy VARCHAR(255) NULL,
  PRIMARY KEY (ImageRetouchID),
  KEY ImageRetouches_Image (ImageID),
  CONSTRAINT ImageRetouches_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- One row per image; a site adds one column per image field of all jobs.
CREATE TABLE ImageDetails (
  ImageID INT NOT NULL,
  PRIMARY KEY (ImageID),
  CONSTRAINT ImageDetails_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- Detail values stored as rows: by field (FieldID set) or by name (FieldName set, a named
-- extra). Either may be NULL, so the row has a key of its own.
CREATE TABLE ImageExtras (
  ImageExtraID INT NOT NULL AUTO_INCREMENT,
  ImageID INT NOT NULL,
  FieldID INT NULL,
  FieldName VARCHAR(255) NULL,
  TextValue MEDIUMTEXT NULL,
  IntegerValue INT NULL,
  FloatValue DOUBLE NULL,
  DateValue DATETIME NULL,
  BlobValue LONGBLOB NULL,
  PRIMARY KEY (ImageExtraID),
  UNIQUE KEY ImageExtras_ImageField (ImageID, FieldID),
  UNIQUE KEY ImageExtras_ImageName (ImageID, FieldName),
  KEY ImageExtras_Field (FieldID),
  CONSTRAINT ImageExtras_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE,
  CONSTRAINT ImageExtras_Field FOREIGN KEY (FieldID) REFERENCES Fields (FieldID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- A match goes with its image.
ALTER TABLE ImageMatches
  ADD CONSTRAINT ImageMatches_Image FOREIGN KEY (ImageID) REFERENCES Images (ImageID) ON DELETE CASCADE;
