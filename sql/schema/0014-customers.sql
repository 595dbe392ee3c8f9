-- Customers with their address and notes. A customer added for an online order or a merge
-- belongs to no job (JobID NULL); a job's customers are those its orders name. A customer
-- may have no user name (NULL): the unique key then holds only for customers of one job
-- with the same user name, and customers without a job or a user name never collide. No
-- password is kept.
ALTER TABLE Customers
  MODIFY JobID INT NULL,
  MODIFY Username VARCHAR(255) NULL,
  ADD COLUMN Address VARCHAR(1024) NULL AFTER Firstname,
  ADD COLUMN City VARCHAR(255) NULL AFTER Address,
  ADD COLUMN State VARCHAR(255) NULL AFTER City,
  ADD COLUMN Postal VARCHAR(64) NULL AFTER State,
  ADD COLUMN Country VARCHAR(255) NULL AFTER Postal,
  ADD COLUMN CountryCode VARCHAR(16) NULL AFTER Country,
  ADD COLUMN Phone VARCHAR(255) NULL AFTER Email,
  ADD COLUMN Notes MEDIUMTEXT NULL AFTER Phone;
