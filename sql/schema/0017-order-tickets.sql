-- Tickets of a job, as order items name them: an item may be for a ticket instead of a
-- subject, family or folder, and the order read shows the ticket's key. The rest of a
-- ticket belongs to the side that issues them.

CREATE TABLE Tickets (
  TicketID INT NOT NULL AUTO_INCREMENT,
  TicketKey VARCHAR(64) NOT NULL,
  JobID INT NOT NULL,
  PRIMARY KEY (TicketID),
  UNIQUE KEY Tickets_Key (JobID, TicketKey),
  CONSTRAINT Tickets_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci;

-- An order item's ticket goes with the ticket, as its subject, family or folder would.
ALTER TABLE OrderItems
  ADD CONSTRAINT OrderItems_Ticket FOREIGN KEY (TicketID) REFERENCES Tickets (TicketID) ON DELETE CASCADE;
