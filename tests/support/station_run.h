// One station's work on a phone, from creating the root to its last release, over every feature, as a host that
// follows COM does it: it stops at the first call that fails and releases all it holds.
#pragma once

#include "host/host.h"

#include <string>

struct CStationRun {
    HRESULT failure = S_OK;
    std::string failedCall; // empty when every call succeeded
    std::string leftBehind; // a failed call that handed something out nonetheless, which is never released
};

// `factory` makes roots. The phone is best a fresh one, so that every run makes the same calls.
CStationRun RunStation(IClassFactory& factory, Simulator::CHost& host);

// A phone as a station meets it: with a Tx record for each band, which a new one lacks.
void PrepareGenericPhone(Simulator::CHost& host);
