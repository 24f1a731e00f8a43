-- A roster history in its second form, exactly as Lumenrook's store of that form wrote it
-- (sqlite3 .dump, with its user_version): 서리불꽃 refreshed on 12-01 and twice on 12-08 (only
-- the later run kept), without Trial of Valor kills; Brightblade once, with a best item level
-- of NaN, an error mark as its artifact level and keystone clears of 0.
PRAGMA foreign_keys=OFF;
BEGIN TRANSACTION;
CREATE TABLE characters(
    id INTEGER PRIMARY KEY,
    locale TEXT NOT NULL,
    realm_slug TEXT NOT NULL,
    character_name TEXT NOT NULL,
    UNIQUE(locale, realm_slug, character_name));
INSERT INTO characters VALUES(1,'ko_KR','azshara','서리불꽃');
INSERT INTO characters VALUES(2,'en_GB','draenor','Brightblade');
CREATE TABLE snapshots(
    character_id INTEGER NOT NULL REFERENCES characters(id),
    day INTEGER NOT NULL,
    taken_utc INTEGER NOT NULL,
    realm_name TEXT NOT NULL,
    level TEXT NOT NULL,
    race TEXT NOT NULL,
    class TEXT NOT NULL,
    spec TEXT NOT NULL,
    best_item_level TEXT NOT NULL,
    equipped_item_level TEXT NOT NULL,
    artifact_level TEXT NOT NULL,
    kills TEXT NOT NULL,
    plus2 INTEGER NOT NULL,
    plus5 INTEGER NOT NULL,
    plus10 INTEGER NOT NULL,
    plus15 INTEGER NOT NULL,
    last_updated TEXT NOT NULL,
    PRIMARY KEY(character_id, day)) WITHOUT ROWID;
INSERT INTO snapshots VALUES(1,20788,1796119200,'아즈샤라','110','인간','성기사','신성','905.00','898.00','54','3,2,1,0,3,2,1,0,3,2,1,0,3,2,1,0,3,2,0,0,3,2,0,0,3,2,0,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0',12,8,3,0,'2026-12-01 21:04:11');
INSERT INTO snapshots VALUES(1,20795,1796760000,'아즈샤라','110','인간','성기사','신성','905.00','901.50','54','3,2,1,0,3,2,1,0,3,2,1,0,3,2,1,0,3,2,0,0,3,2,0,0,3,2,0,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0',14,9,4,1,'2026-12-01 21:04:11');
INSERT INTO snapshots VALUES(2,20795,1796720400,'Draenor','110','인간','성기사','신성','NaN','880.50','! NOK','3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0',0,0,0,0,'2026-12-01 21:04:11');
PRAGMA user_version=2;
COMMIT;
