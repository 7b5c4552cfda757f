#pragma once

#include "GauWindow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The gauge analysis module: the engine's tables, which live for the whole
// run and are rebuilt by every Scan and Find, and the steps that fill them.
//
// Index bases: cSysGau and cGau keep slot 0 empty and hold their names in
// slots 1..n, so cGau[i] is the i-th installed gauge. The three col* lists
// are plain 0-based lists: position k (from 1) is index k - 1.
namespace GauModule {

// Thrown out of a step when the window's yield says the program is closing.
// The command that ran the step catches it and returns without touching
// anything else.
struct Stopped {};

inline QStringList cSysGau; // exclusion names, upper case, sorted after loading
inline int nSysGau = 0;
inline QStringList cGau; // installed gauges; "*" prefix = unused
// Parallel to cGau (same slots, sorted with it): the path of each gauge's own
// file, its GAUGES folder and its name as listed. Twins (files whose names
// differ only in case, or in several GAUGES folders) are slots of their own
// with the same name in cGau.
inline QStringList cGauFile;
inline int nGau = 0;
inline int nGauMax = 0;
inline int nGauUnused = 0;
inline QStringList colGauUsed;  // names panels use, order of first sight
inline QStringList colGauPanel; // parallel: panel file of first sight
// Every panel file that named a recorded name, in the order they were read,
// each once; colGauPanels[k] lists, in the order found, the positions in
// colPanelFiles of every panel file naming colGauUsed[k]. One position per
// panel file and name, so these grow with the gauge lines read.
inline QStringList colPanelFiles;
inline QList<QList<int>> colGauPanels;
inline QStringList colGauMissing; // report lines of the latest Find
inline bool bFillingList = false;

// What Scan and Find found, as values beside the tables above, for every
// front alike: the window's list, the command line and the tests read these
// and never a text that another front shows.

// One gauge of the list, in list order (slot i of cGau is row i - 1).
struct ListedGauge {
    QString name;        // upper case, without the unused marker
    QString file;        // its own file as the inventory listed it; "" if it listed none
    qint64 bytes = -1;   // the length of that file; -1 when it could not be measured
    bool unused = false; // no panel uses it and the exclusion list does not name it
    QList<int> panels;   // positions in colPanelFiles of every panel file naming it
};
// A gauge that panels name and that is not installed, in colGauUsed order.
struct MissingGauge {
    QString name;      // as the report names it: leading and trailing spaces removed
    bool cut = false;  // the panel line named more than the scanner keeps
    QList<int> panels; // positions in colPanelFiles of every panel file naming it
};
inline QList<ListedGauge> listedGauges;   // made by ListGauges
inline qint64 unusedBytes = 0;            // the byte total of MarkUnusedGauges
inline QList<MissingGauge> missingGauges; // parallel to colGauMissing

// Every step below runs on the caller's thread, uses the tables above as
// its only memory from step to step, and talks to the window only through
// the GauWindow calls it names. "Throws platform::Error" means a file or
// folder the step needs could not be read; "throws Stopped" means a yield
// said the program is closing. Either leaves the tables as far as the step
// got: the next Scan or Find resets them.

// Table resets, each the first step of its command.
// ResetForScan empties cGau, cGauFile (30000 empty slots, nGau = 0), the
// col* tables, listedGauges, unusedBytes and the exclusion list (cSysGau =
// two empty slots, nSysGau = 0), and forgets the GAUGES folders of the last
// inventory.
void ResetForScan();
// ResetForFind empties the same tables, colGauMissing and missingGauges, but
// keeps the exclusion list as the last Scan (or none) left it.
void ResetForFind();

// Ascending (or descending) ordinal sort of slots nLow..nHigh of `items`;
// both -1 means the whole list. Reads and writes `items` only.
void SortStrings(QStringList& items, bool bDescending = false, int nLow = -1, int nHigh = -1);
// Whether `a` goes before `b` in that order (equal names: false).
bool CompareForSort(const QString& a, const QString& b, bool bDescending);

// The entry's name when `path` exists as an entry `mask` admits, else ""
// (see platform::fs::dirEntry). Throws nothing for a missing entry.
QString DirEntry(const QString& path, int mask);

// The simulator folder the registry records, native, or "" when it records
// none. Touches no table.
QString ReadSimulatorPath();

// Whether `folder` (the folder list's path) holds "aircraft", "gauges" and
// "fs2002.exe", found whatever their letter case. Touches no table.
bool IsSimulatorFolder(const QString& folder);

// Engine steps. Counts are plain ints: no table stops at 32767 names.

// Reads sysgau.txt in the program folder into cSysGau slots 1..nSysGau,
// upper case, sorted; lines starting with ';' are comments. Without the
// file (or with a folder of that name) the tables stay as they were. No
// window calls. Throws platform::Error when the file is there but cannot be
// read, or when the program folder cannot be searched for it.
void LoadExclusionList();

// Scans `cFolder` (with its trailing separator) and every folder below it
// for panel files (every *.cfg when allPanelsChecked(), else panel.cfg),
// reads their gauge lines and appends each name not in cSysGau to
// colGauUsed (with colGauPanel), and each panel file naming one to
// colPanelFiles and colGauPanels; find mode reads the lines as Find does.
// Window: setMsg per folder, yield per panel file, flush at the end.
// Enters every real folder at most once per call, however many links lead
// to it, so a link back to a parent folder ends. A starting folder that is
// not there adds nothing. Throws platform::Error when a folder that exists
// cannot be listed or a panel file cannot be read; throws Stopped.
void ScanPanelFolder(GauWindow& window, const QString& cFolder, bool bFindMode);
// Scans every folder at the top of `simulatorPath` (with its trailing
// separator) whose upper-cased name is AIRCRAFT, in listing order, as one
// run: a real folder is entered once however many of them lead to it.
// Tables, window calls and errors as ScanPanelFolder.
void ScanAircraftFolders(GauWindow& window, const QString& simulatorPath, bool bFindMode);
// The folders at the top of `simulatorPath` whose upper-cased name is
// `upperName`, each as a path with its trailing separator, in listing order;
// a real folder once, by the first of its names (a link "GAUGES" to "Gauges"
// adds nothing). On Windows there is at most one. None when the simulator folder cannot be
// listed. Touches no table.
QStringList TopFolders(const QString& simulatorPath, const QString& upperName);
// Lists the *.GAU files of every GAUGES folder of `simulatorPath` into cGau
// (upper-cased names without ".GAU", slots 1..nGau, sorted) and cGauFile,
// passing over the names cSysGau holds; grows nGauMax as needed. Also
// remembers those folders for FindMissingGauges and the gauge tips.
// Window: setMsg and yield per file, flush at the end. Throws Stopped, and
// platform::Error naming a GAUGES folder that cannot be listed.
void LoadInstalledGauges(GauWindow& window, const QString& simulatorPath);
// Marks with a "*" prefix every cGau slot whose name neither cSysGau nor
// colGauUsed holds, sets nGauUnused and unusedBytes (the length of those
// files), and shows that total on setSpace (FormatSpaceEstimate). Window: setMsg and yield per
// gauge, setMsgBottom when the percentage changes, then both cleared and a
// flush. Returns nGauUnused. Throws platform::Error when an unused gauge's
// file cannot be measured; throws Stopped.
int MarkUnusedGauges(GauWindow& window, const QString& simulatorPath);
// "Deleting unused gauges, you will free up to " + FormatAmount(totalBytes),
// or "" for no bytes.
QString FormatSpaceEstimate(qint64 totalBytes);
// "N Mb" above 1024000 bytes, else "N Kb" (so 0 bytes is "0 Kb").
QString FormatAmount(qint64 totalBytes);
// Makes listedGauges from cGau slots 1..nGau, cGauFile and colGauPanels:
// one row per slot, in order, each file measured once (a gauge that
// MarkUnusedGauges measured is not measured again; one gone since the
// inventory gets -1, not an error). No window calls; writes listedGauges
// only.
void ListGauges();
// Puts listedGauges in the window's list, in order, checks the unused ones,
// gives each item its file and its tip (DescribeGauge, made when the window
// asks for it), and enables Clean
// when nGauUnused is above 0. bFillingList is raised before the first check
// mark, and lowered at the end only when some gauge is unused. Window:
// setMsg, hideList, clearList, addListItem, setListItemChecked,
// setListItemFile, setListDescriber, showList, setCleanEnabled, flush.
// Writes no table but bFillingList.
void FillGaugeList(GauWindow& window);
// Appends to colGauMissing "<name> [<panel file>]" for every colGauUsed name
// that is not installed, in colGauUsed order, and the same gauge as a value
// to missingGauges. A referenced name counts as installed when cGau holds it
// or when a GAUGES folder the latest LoadInstalledGauges listed holds
// NAME.CAB (any letter case) at its top level; a name holding a separator
// matches neither. Window: setMsg per name; then setSpace(""),
// setCleanEnabled(false), both messages cleared and a flush. Returns the
// number of lines added.
int FindMissingGauges(GauWindow& window);
// The panel files at `positions` in colPanelFiles, in that order.
QStringList PanelFiles(const QList<int>& positions);

// The position in colGauUsed of each recorded name.
QHash<QString, int> UsedNamePositions();

// What a gauge list item tells about its gauge: "<file name>, <bytes> bytes"
// (the name alone when the file could not be measured, bytes < 0), then
// either "No panel uses this gauge" or "Used by N panel file(s):" with the
// first ten of `panels` (positions in colPanelFiles) and "and K more".
QString DescribeGauge(const QString& fileName, qint64 bytes, const QList<int>& panels);
// The same with `panels` positions in `panelFiles`.
QString DescribeGauge(const QString& fileName, qint64 bytes, const QList<int>& panels,
                      const QStringList& panelFiles);

// How many panel files name the installed gauge `name` (upper case).
int PanelCountOf(const QHash<QString, int>& positions, const QString& name);

} // namespace GauModule
