-- Texts compare in one of two ways, both in utf8mb4, the session's character set:
--   utf8mb4_unicode_520_ci for texts compared without case (names, keys, codes, labels):
--     utf8mb4_unicode_ci gives every character outside the Basic Multilingual Plane the
--     same weight, so one emoji would equal every other, and a name in CJK characters of
--     Extension B would find every other name of as many such characters;
--   utf8mb4_bin for texts compared exactly (tags, global ids, setting names). An ascii
--     column cannot be compared with a parameter that holds other characters at all: the
--     server refuses the statement ("Illegal mix of collations") instead of finding nothing.
-- CONVERT TO turns every text column of a table, the exact ones too, so those are set
-- back by a second statement.
--
-- Names, labels, relationships and tags that users type hold up to 512 characters, each of
-- up to four bytes; a key that holds one still fits the server's 3072 bytes. A longer text
-- is refused by the session's strict mode, never cut.

ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;

ALTER TABLE Settings CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Settings
  MODIFY KeyName VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;

ALTER TABLE Seasons CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Workspaces CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Accounts CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;

ALTER TABLE Jobs CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Jobs
  MODIFY JobGID VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL,
  MODIFY Name VARCHAR(512) NOT NULL;

ALTER TABLE Offers CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;

ALTER TABLE JobSettings CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE JobSettings
  MODIFY KeyName VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;

ALTER TABLE Paths CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE SubSamples CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE SubSampleSizes CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Fields CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE ImageTrims CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE HeadGuides CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;

ALTER TABLE Folders CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Folders
  MODIFY FolderGID VARCHAR(32) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL,
  MODIFY Name VARCHAR(512) NOT NULL DEFAULT '';
ALTER TABLE FolderDetails CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FolderExtras CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FolderTags CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FolderTags
  MODIFY Tag VARCHAR(512) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;

ALTER TABLE Subjects CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Subjects
  MODIFY SubjectGID VARCHAR(32) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL;
ALTER TABLE SubjectFolders CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE SubjectFolders
  MODIFY Relationship VARCHAR(512) NULL;
ALTER TABLE SubjectLabels CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE SubjectLabels
  MODIFY Label VARCHAR(512) NOT NULL;
ALTER TABLE SubjectDetails CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE SubjectExtras CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;

ALTER TABLE FamilySets CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FamilySets
  MODIFY Name VARCHAR(512) NOT NULL DEFAULT '';
ALTER TABLE Families CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE Families
  MODIFY FamilyGID VARCHAR(32) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL,
  MODIFY Name VARCHAR(512) NOT NULL DEFAULT '';
ALTER TABLE FamilyDetails CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FamilyExtras CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FamilyLabels CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FamilyLabels
  MODIFY Label VARCHAR(512) NOT NULL;
ALTER TABLE FamilyTags CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FamilyTags
  MODIFY Tag VARCHAR(512) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;
ALTER TABLE FamilyMembers CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE FamilyFolders CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;

ALTER TABLE AsTags CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE JobDetails CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE JobExtras CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE JobTags CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;
ALTER TABLE JobTags
  MODIFY Tag VARCHAR(512) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL;

ALTER TABLE ImageMatches CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci;

-- The companion database; file names there compare without case, as in the auxiliary file.
SET @quillmar_aux = CONCAT('`', REPLACE(CONCAT(DATABASE(), '_aux'), '`', '``'), '`');

SET @quillmar_sql = CONCAT('ALTER DATABASE ', @quillmar_aux,
  ' CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('ALTER TABLE ', @quillmar_aux, '.ImageSizes',
  ' CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('ALTER TABLE ', @quillmar_aux, '.Images',
  ' CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('ALTER TABLE ', @quillmar_aux, '.Backgrounds',
  ' CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('ALTER TABLE ', @quillmar_aux, '.Masks',
  ' CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;

SET @quillmar_sql = CONCAT('ALTER TABLE ', @quillmar_aux, '.Graphics',
  ' CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci');
PREPARE quillmar_stmt FROM @quillmar_sql;
EXECUTE quillmar_stmt;
DEALLOCATE PREPARE quillmar_stmt;
