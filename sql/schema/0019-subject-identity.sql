-- A subject's identity text, as lists of subjects show it (a family's members joined by
-- " / "): its first and last name, those present, from the job's own name fields (Special
-- 2 and 3 of the subject fields, kept in SubjectExtras); else its key. The name fields that
-- all jobs share are columns named by the user, which a stored function cannot name: a
-- subject named only by them shows as its key. Where the job has two definitions of one
-- name field, the newest counts.

DELIMITER //
CREATE FUNCTION SubjectIdentity(subject INT) RETURNS TEXT CHARACTER SET utf8mb4
  NOT DETERMINISTIC
  READS SQL DATA
BEGIN
  DECLARE firstName TEXT CHARACTER SET utf8mb4 DEFAULT (
    SELECT e.TextValue FROM SubjectExtras AS e
      JOIN Fields AS f ON f.FieldID = e.FieldID
      JOIN Subjects AS s ON s.SubjectID = e.SubjectID
    WHERE e.SubjectID = subject AND f.JobID = s.JobID AND f.FieldSet = 3 AND f.Type = 0 AND f.Special = 2
    ORDER BY f.FieldID DESC LIMIT 1);
  DECLARE lastName TEXT CHARACTER SET utf8mb4 DEFAULT (
    SELECT e.TextValue FROM SubjectExtras AS e
      JOIN Fields AS f ON f.FieldID = e.FieldID
      JOIN Subjects AS s ON s.SubjectID = e.SubjectID
    WHERE e.SubjectID = subject AND f.JobID = s.JobID AND f.FieldSet = 3 AND f.Type = 0 AND f.Special = 3
    ORDER BY f.FieldID DESC LIMIT 1);
  DECLARE name TEXT CHARACTER SET utf8mb4 DEFAULT TRIM(CONCAT_WS(' ', NULLIF(TRIM(firstName), ''), NULLIF(TRIM(lastName), '')));

  IF name <> '' THEN
    RETURN name;
  END IF;
  RETURN (SELECT SubjectKey FROM Subjects WHERE SubjectID = subject);
END//
DELIMITER ;
