// CWidgetConfig: the widget's settings and the INI document they come from,
// \widgets\photo\config.ini.
//
//   [setting] xGrid -> cellsAcross (default 2, held to 1..4), yGrid -> cellsDown (the same),
//             inflate -> borderWidth (0), period -> switchPeriod (0), both taken unchanged;
//             fill -> fillTile, shuffle -> shuffle (0; 1 and above give 1, below 1 give 0),
//             fade -> fadeMs (0, held to 0..2000);
//   [photo]   total (0: the one sample picture; below 0: no pictures; at most 100,000),
//             path%d -> picturePaths (default the sample picture), phone%d -> phoneNumbers
//             (default empty), for 0 <= i < total; texts cut to 259 units.
//
// picturePaths and phoneNumbers always have the same length; entry i of each belongs to
// picture i. Whoever changes the lists keeps them of equal length.
#pragma once

#include <vector>

#include "platform/toolkit/mz_string.h"
#include "store/ini_file.h"

class CWidgetConfig {
public:
    // Reads the settings file; a missing or unreadable file gives the defaults.
    CWidgetConfig();
    ~CWidgetConfig();
    CWidgetConfig(const CWidgetConfig&) = delete;
    CWidgetConfig& operator=(const CWidgetConfig&) = delete;

    // Sets every field from the document.
    void LoadSettings();
    // Reads the file anew, then LoadSettings.
    void Reload();
    // Writes the fields into the document and saves it: 1 when the file was written, 0 when
    // not (an edit failed, or the file could not be written; it is then unchanged). The
    // document keeps the new values either way. fill, fade and shuffle are written only
    // when the file holds them already or they differ from their defaults, so a file
    // saved with those options off is the file saved before they existed.
    int SaveSettings();

    CIniFile iniFile;
    int cellsAcross;
    int cellsDown;
    int borderWidth;
    int switchPeriod;
    int fillTile;  // 1: the picture covers its area, cut at its edges; 0: fitted inside it
    int fadeMs;    // length of the cross-fade at a change, ms; 0: the picture changes at once
    int shuffle;   // 1: every picture once per round, in a random order; 0: the list's order
    std::vector<CMzStringW> picturePaths;
    std::vector<CMzStringW> phoneNumbers;
};

// Each deliverable defines its own.
extern CWidgetConfig g_widgetConfig;
