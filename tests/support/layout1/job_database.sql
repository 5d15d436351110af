PRAGMA journal_mode = WAL;
PRAGMA foreign_keys=OFF;
BEGIN TRANSACTION;
CREATE TABLE Jobs (
    ID INTEGER PRIMARY KEY,
    Department TEXT CHECK (length(CAST(Department AS BLOB)) <= 1000000),
    JobTitle TEXT CHECK (length(CAST(JobTitle AS BLOB)) <= 1000000),
    Analyst TEXT CHECK (length(CAST(Analyst AS BLOB)) <= 1000000),
    JobDescription TEXT CHECK (length(CAST(JobDescription AS BLOB)) <= 1000000),
    AnalysisDate DATE CHECK (length(CAST(AnalysisDate AS BLOB)) <= 1000000),
    CLI CURRENCY
);
INSERT INTO Jobs VALUES(1,'Shipping','Packing','Ann',replace('Boxes from the belt\nonto the pallet','\n',char(10)),'2026-12-15',11069);
INSERT INTO Jobs VALUES(2,'Stores','Sorting in kilograms','Bo','','2026-12-16',35911);
CREATE TABLE Tasks (
    ID INTEGER PRIMARY KEY,
    Taskname TEXT CHECK (length(CAST(Taskname AS BLOB)) <= 1000000),
    AngleDest INTEGER,
    AngleOrigin INTEGER,
    AvgWgt REAL,
    Coupling TEXT CHECK (length(CAST(Coupling AS BLOB)) <= 1000000),
    DestControl INTEGER,
    Duration REAL,
    Freq CURRENCY,
    HorizDest INTEGER,
    HorizOrigin INTEGER,
    LC INTEGER,
    MaxWgt REAL,
    VertDest INTEGER,
    VertOrigin INTEGER
);
INSERT INTO Tasks VALUES(1,'Belt to pallet',30,0,28.0,'Fair',0,1.5,20000,12,16,51,33.0,32,44);
INSERT INTO Tasks VALUES(2,'Pallet to cart',30,30,12.5,'Poor',-1,1.0,3333,12,20,51,27.299999237060546875,32,6);
INSERT INTO Tasks VALUES(3,'Shelf to bench',45,0,11.25,'Good',0,8.0,45000,20,25,23,15.0,80,60);
INSERT INTO Tasks VALUES(4,'Floor to shelf',0,90,9.0,'Fair',-1,2.0,10000,20,15,23,12.0,60,10);
CREATE TABLE JobTasks (
    ID INTEGER PRIMARY KEY,
    JobID INTEGER NOT NULL REFERENCES Jobs (ID),
    TaskID INTEGER NOT NULL REFERENCES Tasks (ID)
);
INSERT INTO JobTasks VALUES(1,1,1);
INSERT INTO JobTasks VALUES(2,1,2);
INSERT INTO JobTasks VALUES(3,2,3);
INSERT INTO JobTasks VALUES(4,2,4);
CREATE TABLE StoredQueries (
    Name TEXT PRIMARY KEY,
    Sql TEXT NOT NULL
);
INSERT INTO StoredQueries VALUES('qrySaveJob',replace('INSERT INTO Jobs (JobTitle, JobDescription, Analyst, AnalysisDate, Department, CLI)\nVALUES (:JobTitle, :JobDescription, :Analyst, :AnalysisDate, :Department, :CLI)','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryGetJobID','SELECT last_insert_rowid() AS ID');
INSERT INTO StoredQueries VALUES('qrySaveTask',replace('INSERT INTO Tasks (Taskname, AngleDest, AngleOrigin, AvgWgt, Coupling, DestControl, Duration, Freq, HorizDest, HorizOrigin, LC, MaxWgt, VertDest, VertOrigin)\nVALUES (:Taskname, :AngleDest, :AngleOrigin, :AvgWgt, :Coupling, :DestControl, :Duration, :Frequency, :HorizonDest, :HorizonOrigin, :LC, :MaxWgt, :VertDest, :VertOrigin)','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryGetTaskID','SELECT last_insert_rowid() AS ID');
INSERT INTO StoredQueries VALUES('qrySaveJobTask','INSERT INTO JobTasks (TaskID, JobID) VALUES (:TaskID, :JobID)');
INSERT INTO StoredQueries VALUES('qryGetJobs',replace('SELECT JobTitle, CLI, AnalysisDate, ID FROM Jobs\nORDER BY JobTitle COLLATE NOCASE, ID','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryGetJobTask','SELECT TaskID FROM JobTasks WHERE JobID = :JID ORDER BY ID');
INSERT INTO StoredQueries VALUES('qryGetTasks',replace('SELECT Taskname, AngleDest, AngleOrigin, AvgWgt, Coupling, DestControl, Duration, Freq, HorizDest, HorizOrigin, LC, MaxWgt, VertDest, VertOrigin\nFROM Tasks WHERE ID = :TaskID','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryGetOneJob',replace('SELECT Department, JobTitle, Analyst, JobDescription, AnalysisDate\nFROM Jobs WHERE ID = :JID','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryGetAllTasks',replace('SELECT ID, Taskname, AngleDest, AngleOrigin, AvgWgt, Coupling, DestControl, Duration, Freq, HorizDest, HorizOrigin, LC, MaxWgt, VertDest, VertOrigin\nFROM Tasks ORDER BY Taskname COLLATE NOCASE, ID','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryGetJobTree',replace('SELECT j.ID, j.JobTitle, j.CLI, j.AnalysisDate, t.ID AS TaskID,\n       t.Taskname, t.LC, t.AvgWgt, t.MaxWgt, t.Freq\nFROM Jobs AS j\nLEFT JOIN JobTasks AS l ON l.JobID = j.ID\nLEFT JOIN Tasks AS t ON t.ID = l.TaskID\nORDER BY j.JobTitle COLLATE NOCASE, j.ID, l.ID','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryDeleteJob',replace('DELETE FROM Tasks\nWHERE ID IN (SELECT TaskID FROM JobTasks WHERE JobID = :JID)\n  AND NOT EXISTS (SELECT 1 FROM JobTasks AS o\n                  WHERE o.TaskID = Tasks.ID AND o.JobID <> :JID);\nDELETE FROM JobTasks WHERE JobID = :JID;\nDELETE FROM Jobs WHERE ID = :JID','\n',char(10)));
INSERT INTO StoredQueries VALUES('qryGetJobPeople','SELECT ID, Department, Analyst FROM Jobs');
CREATE INDEX JobTasksByJob ON JobTasks (JobID, ID, TaskID);
CREATE INDEX JobsByTitle ON Jobs (JobTitle COLLATE NOCASE, ID);
CREATE INDEX TasksByName ON Tasks (Taskname COLLATE NOCASE, ID);
COMMIT;
PRAGMA application_id = 1114786372;
PRAGMA user_version = 1;
