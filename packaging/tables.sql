-- The rows of the package that wixl cannot write, applied by scripts/package
-- with msibuild after wixl: one statement per line; lines starting with "--"
-- and empty lines are skipped. Placeholders: @VERSION@ (the host's four
-- numbers), @PRODUCT_VERSION@ (the package's three), @NEWER_FILE_VERSION@
-- (the lowest file version above this build's exe), @FILE_VERSION@ and
-- @FILE_LANGUAGE@ (the exe's, read from its version resource), @UPGRADE_CODE@.
-- tests/package/ice_rules.py checks the result against Windows Installer's
-- validation rules.

-- Short names beside the long ones: a volume or a SHORTFILENAMES
-- installation without long names still gets valid names.
UPDATE `Directory` SET `DefaultDir` = 'VERSION|@VERSION@' WHERE `Directory` = 'VersionFolder'
UPDATE `File` SET `FileName` = 'VANTOLO.EXE|vantolohelper.exe' WHERE `File` = 'HelperExe'
-- The exe's version and language as Windows Installer compares files: wixl
-- leaves them empty, and an unversioned file never replaces one of that name.
UPDATE `File` SET `Version` = '@FILE_VERSION@', `Language` = '@FILE_LANGUAGE@' WHERE `File` = 'HelperExe'

-- A newer exe already in a version folder: the extension's "UPGRADE" put it
-- there (and its first start removed the package's own folder). Found by its
-- file version. Windows compares the language too when the versions are
-- equal, and an empty Languages column then never matches: the exe's own
-- language makes the next revision count as newer on Windows as on Wine.
CREATE TABLE `DrLocator` (`Signature_` CHAR(72) NOT NULL, `Parent` CHAR(72), `Path` CHAR(255), `Depth` SHORT PRIMARY KEY `Signature_`, `Parent`, `Path`)
INSERT INTO `Signature` (`Signature`, `FileName`, `MinVersion`, `Languages`) VALUES ('NewerHelper', 'VANTOLO.EXE|vantolohelper.exe', '@NEWER_FILE_VERSION@', '@FILE_LANGUAGE@')
INSERT INTO `DrLocator` (`Signature_`, `Path`, `Depth`) VALUES ('NewerHelper', '[LocalAppDataFolder]Vantolo', 1)
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('NEWERHELPER', 'NewerHelper')
-- Then the Helper component is not installed, and a repair (its condition is
-- evaluated again: 68 = registry key path 4 + transitive 64) takes it out of
-- the product instead of putting the older exe back and registering it. An
-- uninstall removes it whatever is there (Windows Installer does not evaluate
-- the condition then; Wine's does).
UPDATE `Component` SET `Attributes` = 68, `Condition` = 'NOT NEWERHELPER OR REMOVE="ALL"' WHERE `Component` = 'Helper'
-- This build's own exe already in its version folder (the user had started
-- it, or a package of the same version put it there).
INSERT INTO `Signature` (`Signature`, `FileName`) VALUES ('OwnHelper', 'VANTOLO.EXE|vantolohelper.exe')
INSERT INTO `DrLocator` (`Signature_`, `Path`, `Depth`) VALUES ('OwnHelper', '[LocalAppDataFolder]Vantolo\@VERSION@', 0)
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('OWNHELPERFOUND', 'OwnHelper')
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('AppSearch', 50)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('AppSearch', 50)

-- Major upgrades. Every build has its own ProductCode; a package of the same
-- version (rebuilt, re-signed, or the other width) replaces the installed one
-- (513 = migrate features 1 + maximum inclusive 512), as an older version
-- does; a newer one installed stops the installation with the launch
-- condition's message (2 = only detect).
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('@UPGRADE_CODE@', '@PRODUCT_VERSION@', 513, 'UPGRADEFOUND')
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `Attributes`, `ActionProperty`) VALUES ('@UPGRADE_CODE@', '@PRODUCT_VERSION@', 2, 'NEWERPACKAGEFOUND')
-- Every property found in the UI sequence and used in the execute sequence,
-- which a managed (assigned) installation otherwise drops on the way.
INSERT INTO `Property` (`Property`, `Value`) VALUES ('SecureCustomProperties', 'NEWERPACKAGEFOUND;UPGRADEFOUND;NEWERHELPER;OWNHELPERFOUND')
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('FindRelatedProducts', 25)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('FindRelatedProducts', 25)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('MigrateFeatureStates', 1200)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('MigrateFeatureStates', 1200)
-- The older product is removed inside this installation's transaction, right
-- after InstallInitialize: when anything later fails, Windows Installer's
-- rollback installs it again (files, values, its product registration).
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveExistingProducts', 1501)

-- The host's own actions, all deferred, so between InstallInitialize 1500
-- and InstallFinalize 6600. Types: 2 (an exe from the Binary table) or 18
-- (the installed file), + 64 (exit code ignored), + 256 (rollback) or 512
-- (commit), + 1024 (deferred).

-- The uninstall's removal of the host's state (every version folder, the
-- manifest, Chrome's key, "CurrentVersion", the feature-control values) is a
-- commit action (1602 = 2 + 64 + 512 + 1024): it runs only once the
-- uninstall has succeeded, so a failed or cancelled one leaves the user's
-- host, a newer one that "UPGRADE" added and the user's values as they
-- were. Windows Installer runs no commit action when rollback is disabled
-- (the DisableRollback policy): then the same removal runs in the script
-- (1090). Its exit code is ignored: a file held by a running host must not
-- stop the uninstall. Not when a major upgrade removes this product: the
-- newer one registers itself.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('RemoveHelperState', 1602, 'HelperForRemoval', '--uninstall')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RemoveHelperState', 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE AND NOT RollbackDisabled', 3490)
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('RemoveHelperStateWithoutRollback', 1090, 'HelperForRemoval', '--uninstall')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RemoveHelperStateWithoutRollback', 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE AND RollbackDisabled', 3491)

-- Registration, when the Helper component is being installed (a first
-- installation, an upgrade, a repair; not when a newer exe is there), after
-- InstallFiles 4000. With rollback disabled there is nothing to restore to,
-- and no commit to delete the saved file: then only RegisterHelper runs.
-- SaveRegistration (1026 = 2 + 1024, checked) saves the manifest, Chrome's
-- value and "CurrentVersion" as they are; when it cannot, the installation
-- fails before anything of the registration changed.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SaveRegistration', 1026, 'HelperForRemoval', '--save-registration')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('SaveRegistration', '$Helper = 3 AND NOT RollbackDisabled', 4010)
-- RestoreRegistration (1346 = 2 + 64 + 256 + 1024), RegisterHelper's
-- rollback: puts that saved registration back, so that a failed upgrade,
-- repair or first installation leaves the user's host registered as it was
-- (or, where there was none, nothing), never uninstalled.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('RestoreRegistration', 1346, 'HelperForRemoval', '--restore-registration')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RestoreRegistration', '$Helper = 3 AND NOT RollbackDisabled', 4020)
-- RegisterHelper (in the .wxs): the host registers itself.
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RegisterHelper', '$Helper = 3', 4030)
-- DiscardSavedRegistration (1602): once the installation has succeeded.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('DiscardSavedRegistration', 1602, 'HelperForRemoval', '--discard-saved-registration')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('DiscardSavedRegistration', '$Helper = 3 AND NOT RollbackDisabled', 4040)
