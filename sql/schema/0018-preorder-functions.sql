-- The functions that processing pre-orders into orders and the prices of pre-orders call:
-- a package of an offer by its code, the offer's discount on a sum of package prices, and
-- the price of an object's pre-orders in a pre-order set.
--
-- A pre-order line names a package of the job's price list (the job's offer) by its code,
-- letter case aside; of two packages with one code the first in the offer wins. A line's
-- price follows the job file's pricing: a package costs its price once, whatever the
-- line's copies; a loose component (OldType 1) costs its price per copy. A code the offer
-- does not know costs nothing.
--
-- Parameters and variables are named apart from the columns: inside a stored function a
-- name that is both means the variable.

DELIMITER //

-- The package of the offer with that code, NULL when none (or the code is empty).
CREATE FUNCTION PackageIDForCode(in_offer_id INT, in_code VARCHAR(255)) RETURNS INT
  READS SQL DATA
BEGIN
  IF in_offer_id IS NULL OR in_code IS NULL OR in_code = '' THEN
    RETURN NULL;
  END IF;
  RETURN (SELECT PackageID FROM Packages WHERE OfferID = in_offer_id AND Code = in_code
          ORDER BY Sequence LIMIT 1);
END//

-- Offers grant no discount: nothing in an offer describes one yet. A missing sum is 0, so
-- an order's totals are never NULL.
CREATE FUNCTION OfferDiscountAmount(in_offer_id INT, in_amount DECIMAL(15,4)) RETURNS DECIMAL(15,4)
  NO SQL DETERMINISTIC
BEGIN
  RETURN 0;
END//

CREATE FUNCTION OfferDiscountedPrice(in_offer_id INT, in_amount DECIMAL(15,4)) RETURNS DECIMAL(15,4)
  READS SQL DATA
BEGIN
  RETURN IFNULL(in_amount, 0) - OfferDiscountAmount(in_offer_id, IFNULL(in_amount, 0));
END//

-- The price of one pre-order line of a job.
CREATE FUNCTION PreOrderLinePrice(in_job_id INT, in_code VARCHAR(255), in_copies INT) RETURNS DECIMAL(15,4)
  READS SQL DATA
BEGIN
  DECLARE found_package INT DEFAULT PackageIDForCode(JobOfferID(in_job_id), in_code);
  DECLARE found_type SMALLINT DEFAULT NULL;
  DECLARE found_price DECIMAL(15,4) DEFAULT NULL;
  IF found_package IS NULL THEN
    RETURN 0;
  END IF;
  SET found_type = (SELECT OldType FROM Packages WHERE PackageID = found_package);
  SET found_price = IFNULL(PackageSellPrice(found_package, JobPriceListID(in_job_id), 1), 0);
  IF found_type = 1 THEN
    RETURN found_price * IFNULL(in_copies, 1);
  END IF;
  RETURN found_price;
END//

-- The price of an object's pre-orders in a set (NULL: the default set); NULL when the
-- object has none there.
CREATE FUNCTION SubjectPreOrderSetPrice(in_subject_id INT, in_set_id INT) RETURNS DECIMAL(15,4)
  READS SQL DATA
BEGIN
  RETURN (SELECT SUM(PreOrderLinePrice(s.JobID, poi.PackageCode, poi.Copies))
          FROM PreOrders po INNER JOIN PreOrderItems poi USING (PreOrderID)
          INNER JOIN Subjects s ON s.SubjectID = po.SubjectID
          WHERE po.SubjectID = in_subject_id AND po.PreOrderSetID <=> in_set_id);
END//

CREATE FUNCTION FamilyPreOrderSetPrice(in_family_id INT, in_set_id INT) RETURNS DECIMAL(15,4)
  READS SQL DATA
BEGIN
  RETURN (SELECT SUM(PreOrderLinePrice(f.JobID, poi.PackageCode, poi.Copies))
          FROM PreOrders po INNER JOIN PreOrderItems poi USING (PreOrderID)
          INNER JOIN Families f ON f.FamilyID = po.FamilyID
          WHERE po.FamilyID = in_family_id AND po.PreOrderSetID <=> in_set_id);
END//

CREATE FUNCTION FolderPreOrderSetPrice(in_folder_id INT, in_set_id INT) RETURNS DECIMAL(15,4)
  READS SQL DATA
BEGIN
  RETURN (SELECT SUM(PreOrderLinePrice(g.JobID, poi.PackageCode, poi.Copies))
          FROM PreOrders po INNER JOIN PreOrderItems poi USING (PreOrderID)
          INNER JOIN Folders g ON g.FolderID = po.FolderID
          WHERE po.FolderID = in_folder_id AND po.PreOrderSetID <=> in_set_id);
END//

DELIMITER ;
