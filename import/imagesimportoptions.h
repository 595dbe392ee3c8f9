#pragma once

// The options of the image imports ("Images Import") and the settings of the import from
// disk ("Image From Disk"): one process-wide record each, loaded at start-up and saved at
// exit. The dialog changes them on the GUI thread; the worker reads each value where it
// uses it. And the go flag that the pause checks of the import windows toggle.

#include "document/images/sharpenvalues.h"
#include "foundation/event.h"
#include "imaging/lut.h"

#include <QString>

#include <atomic>

struct ImagesImportOptions {
    enum BarcodeModes : int { LeadImageOnly = 0, AllImages = 1, MatchedImagesOnly = 2 };

    std::atomic<bool> CreateSubject{false};
    std::atomic<bool> MatchTessolux{false};
    std::atomic<bool> UseExif{true};
    std::atomic<bool> UseMasks{false};
    std::atomic<bool> UseBarcode{false};
    std::atomic<int> BarcodeMode{LeadImageOnly};
    std::atomic<bool> BarcodeLeadImport{true};
    std::atomic<bool> BarcodeLeadImportOff{false};
    // Read by the intake of arriving pictures (placed in reverse) and by the stores (each
    // added image selected); the import panel changes them.
    std::atomic<bool> Reverse{false};
    std::atomic<bool> FollowImages{false};

    // "CreateSubject" defaults on for a program that never saved its main window yet.
    // "Reverse" goes to the intake's placement as well.
    void Load();
    void Save() const;
};
ImagesImportOptions& GetImagesImportOptions();

// Importing goes on while it is set; not kept between runs.
std::atomic<bool>& ImportGo();

// The go flag was toggled by a pause check; `paused` is the check's state.
class ImageImportGoEvent : public Event {
public:
    explicit ImageImportGoEvent(bool paused) : paused(paused) {}
    bool paused;
};

struct ImagesFromDiskSettings {
    QString Path;
    // The pattern of the masked add: prefix, width of the image number (0: no number),
    // suffix and extension.
    QString FilenamePre;
    int FilenameWidth = 1;
    QString FilenamePost;
    QString FilenameExt;
    int Rotate = 0; // quarter turns 0 to 3
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    QString LUT; // id of the entry of Luts; empty: none
    bool Reference = true;
    bool KeepPath = true;
    int Order = 0; // 0 numeric, 1 alphabetic
    // Image-number bounds of the masked add (0: open); not kept.
    int LowerBound = 0;
    int UpperBound = 0;
    CLUTList Luts;
    CSharpenValues Sharpen{false, 3, 100};

    void Load();
    void Save() const;
};
ImagesFromDiskSettings& GetImagesFromDiskSettings();

// The hot source's settings ("Images From Hot"): the sources switched on and the processing
// of the pictures that arrive.
struct CHotSourceSettings {
    bool OnClipboard = false;
    bool OnVantrel = false;
    int Rotate = 0; // quarter turns 0 to 3
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    QString LUT; // id of the entry of Luts; empty: none
    CLUTList Luts;
    CSharpenValues Sharpen{false, 3, 100};

    void Load();
    void Save() const;
};
CHotSourceSettings& GetHotSourceSettings();
