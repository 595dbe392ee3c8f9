-- Every table has a primary key: a Galera cluster replicates rows by it and refuses to
-- write tables without one. A subject or family has at most one label, so the owner is the
-- key. It is not an AUTO_INCREMENT column on purpose: a new subject's label row is written
-- with LAST_INSERT_ID() and the subject's id is read with it afterwards.

ALTER TABLE SubjectLabels
  ADD PRIMARY KEY (SubjectID),
  DROP INDEX SubjectLabels_Subject;

ALTER TABLE FamilyLabels
  ADD PRIMARY KEY (FamilyID),
  DROP INDEX FamilyLabels_Family;
