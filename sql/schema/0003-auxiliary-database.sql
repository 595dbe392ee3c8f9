-- The companion database: "<job database>_aux" on the same server, the auxiliary database
-- of every job whose Auxiliary column is NULL. It holds what a job's auxiliary file holds
-- (preview renditions of images, copies of backgrounds, masks and graphics, the preview
-- sizes), shared by all jobs: the object rows are keyed by the ids of the job database,
-- and ImageSizes carries the job's id. Its name follows the job database's, so it is made
-- with statements built from DATABASE(), the name quoted as an identifier.

SET @quillmar_aux = CONCAT('`', REPLACE(CONCAT(DATABASE(), '_aux'), '`', '``'), '`');

SET @quillmar_sql = CONCAT('CREATE DATABASE IF NOT EXISTS ', @quillmar_aux,
  ' DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('CREATE TABLE IF NOT EXISTS ', @quillmar_aux, '.ImageSizes (',
  'JobID INT NOT NULL, Type SMALLINT NOT NULL, Size INT UNSIGNED NOT NULL, ',
  'Quality INT UNSIGNED NOT NULL, PRIMARY KEY (JobID, Type, Size)',
  ') ENGINE=InnoDB');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('CREATE TABLE IF NOT EXISTS ', @quillmar_aux, '.Images (',
  'ImageID INT NOT NULL, Filename VARCHAR(255) NOT NULL, Size INT UNSIGNED NOT NULL, ',
  'Quality INT UNSIGNED NOT NULL, Image LONGBLOB NOT NULL, PRIMARY KEY (ImageID, Size), ',
  'KEY Images_Size (Size)',
  ') ENGINE=InnoDB');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('CREATE TABLE IF NOT EXISTS ', @quillmar_aux, '.Backgrounds (',
  'BackgroundID INT NOT NULL, Filename VARCHAR(255) NOT NULL, Image LONGBLOB NOT NULL, ',
  'PRIMARY KEY (BackgroundID)',
  ') ENGINE=InnoDB');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('CREATE TABLE IF NOT EXISTS ', @quillmar_aux, '.Masks (',
  'MaskID INT NOT NULL, Filename VARCHAR(255) NOT NULL, Image LONGBLOB NOT NULL, ',
  'PRIMARY KEY (MaskID)',
  ') ENGINE=InnoDB');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('CREATE TABLE IF NOT EXISTS ', @quillmar_aux, '.Graphics (',
  'GraphicID INT NOT NULL, Filename VARCHAR(255) NOT NULL, Bitmap LONGBLOB NULL, ',
  'Vector LONGBLOB NULL, Mask LONGBLOB NULL, PRIMARY KEY (GraphicID)',
  ') ENGINE=InnoDB');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;
