-- Whether the pre-orders of a subject, family or folder in one set are paid, with a free
-- comment. A NULL HasPaid follows the job's Jobs.IsPrePaid, so switching the job's flag
-- changes every object that carries no mark of its own.
ALTER TABLE PreOrders
  ADD COLUMN HasPaid TINYINT NULL,
  ADD COLUMN `Comment` MEDIUMTEXT NULL;
