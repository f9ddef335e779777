// What the settings window and the add-station dialog need of the player's main window: its
// station lists, its transparency position, and the few operations that change them. The main
// window implements this; the settings windows see no more of it.
#pragma once

#include <string>

#include "platform/vcl/core/strings.h"

class TMainWindowLink {
public:
    virtual ~TMainWindowLink() = default;

    // The hidden name list and URL list, in station order.
    virtual const vcl::TStrings& StationNames() const = 0;
    virtual const vcl::TStrings& StationUrls() const = 0;
    // The transparency position the main window keeps (0..150).
    virtual int TransparencyPosition() const = 0;

    // Adds a station at the end of the main window's three lists.
    virtual void AppendStation(const std::string& name, const std::string& url) = 0;
    // Removes station `index` from the three lists; -1 or an index outside does nothing.
    virtual void DeleteStation(int index) = 0;
    // Sets the opacity of the main window and its companions for transparency `position`, and
    // keeps the position for the main window's save.
    virtual void ApplyTransparency(int position) = 0;
};

// The application's main window seen through the link; nullptr while there is none.
TMainWindowLink* MainWindowLink();

// The opacity for a transparency position: the position's low byte plus 105, in 8 bits, so that
// 0..150 runs from 105 (most transparent) to 255 (opaque).
inline unsigned char OpacityForPosition(int position) {
    return static_cast<unsigned char>((position & 0xFF) + 105);
}
