-- A new image is in the lab, as a new image of a job file is: the rows the program inserts
-- leave IsInLab to its default.
ALTER TABLE Images ALTER COLUMN IsInLab SET DEFAULT 1;
