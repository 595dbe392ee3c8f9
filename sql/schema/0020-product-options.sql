-- The options of an order item or a pre-order line hold one section per product kind,
-- "<kind>content</kind>" back to back, kinds "portrait", "composite", "group" and "image";
-- the content is key=value pairs joined by ",". ExtractProductOption gives the content of
-- the section that products of a type read: portrait products (1) "portrait", composite (2)
-- "composite", group (3) "group"; image (4) and retouch (5) products "image", or
-- "portrait" when the text has no image section. Tags match with letter case, the first
-- opening and the first closing tag of the kind count, and a closing tag that comes before
-- the end of the opening one gives no section. NULL for NULL options, a type without a
-- section, and a text without the section.

DELIMITER //

CREATE FUNCTION ExtractProductOption(in_options MEDIUMTEXT CHARACTER SET utf8mb4, in_type INT)
  RETURNS MEDIUMTEXT CHARACTER SET utf8mb4
  DETERMINISTIC
  NO SQL
BEGIN
  DECLARE found MEDIUMTEXT CHARACTER SET utf8mb4 DEFAULT NULL;
  DECLARE kind VARCHAR(16) CHARACTER SET utf8mb4;
  DECLARE opening VARCHAR(20) CHARACTER SET utf8mb4;
  DECLARE closing VARCHAR(20) CHARACTER SET utf8mb4;
  DECLARE open_at INT;
  DECLARE close_at INT;
  DECLARE attempt INT DEFAULT 1;

  IF in_options IS NULL THEN
    RETURN NULL;
  END IF;
  WHILE attempt <= 2 AND found IS NULL DO
    SET kind = CASE
      WHEN in_type = 1 AND attempt = 1 THEN 'portrait'
      WHEN in_type = 2 AND attempt = 1 THEN 'composite'
      WHEN in_type = 3 AND attempt = 1 THEN 'group'
      WHEN in_type IN (4, 5) AND attempt = 1 THEN 'image'
      WHEN in_type IN (4, 5) AND attempt = 2 THEN 'portrait'
      ELSE NULL END;
    IF kind IS NOT NULL THEN
      SET opening = CONCAT('<', kind, '>'), closing = CONCAT('</', kind, '>');
      -- Binary collation: "<Portrait>" is not the portrait section.
      SET open_at = LOCATE(opening COLLATE utf8mb4_bin, in_options);
      SET close_at = LOCATE(closing COLLATE utf8mb4_bin, in_options);
      IF open_at > 0 AND close_at >= open_at + CHAR_LENGTH(opening) THEN
        SET found = SUBSTRING(in_options, open_at + CHAR_LENGTH(opening),
                              close_at - open_at - CHAR_LENGTH(opening));
      END IF;
    END IF;
    SET attempt = attempt + 1;
  END WHILE;
  RETURN found;
END//

DELIMITER ;
