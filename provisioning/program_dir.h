#pragma once

#include <QString>

// Where the program keeps its files. Both end with '/'.
struct ProgramFolders {
    QString settings; // the INI files
    QString data;     // browser profile, logs, script copy, send journal, attachments, lock
};

// What the choice of folders depends on, read from the environment and the file system by
// CurrentProgramFolderInputs() and given by hand in tests.
struct ProgramFolderInputs {
    QString mensoraHome; // $MENSORA_HOME
    QString programDir;  // the running executable's folder
    bool programDirWritable = false;
    bool installed = false; // the executable sits in <prefix>/bin beside <prefix>/share/mensora
    QString xdgConfigHome;  // $XDG_CONFIG_HOME
    QString xdgDataHome;    // $XDG_DATA_HOME
    QString home;           // the user's home folder
};

// MENSORA_HOME when set holds everything (the ERP or a test keeps the files there); else the
// executable's folder when the program may write there and is not installed; else the user's
// folders of the XDG base directory rules (settings in $XDG_CONFIG_HOME/mensora, default
// ~/.config/mensora; the rest in $XDG_DATA_HOME/mensora, default ~/.local/share/mensora).
ProgramFolders ChooseProgramFolders(const ProgramFolderInputs& inputs);

ProgramFolderInputs CurrentProgramFolderInputs();

// The folder for the browser profile, logs and the other files the program writes.
QString ProgramDirectory();

// The folder of "ERP.INI" and "ConfZAvoziz.ini".
QString SettingsDirectory();

// Creates both folders when missing; false when one cannot be made.
bool MakeProgramFolders();

// The read-only data an install brings (the real-service script): <prefix>/share/mensora/ for
// the executable in <prefix>/bin. Ends with '/'; it may not exist (a build tree).
QString InstalledDataDirectory();

// Full path of the running executable.
QString ProgramFilePath();
