#pragma once
// A table of a window's clicks run with the program's link lost the two ways a network
// loses it, besides a link dropped or a server process ended (ReadCut, LostReads):
//  - a relay in front of the server that stops answering, as a host that went away: the
//    links it carries are cut and new ones are taken and never answered, so the click
//    waits one connection timeout (2 s here) for the link it opens again;
//  - a silent network (SilentNetwork, needs root), as a pulled cable: nothing sent is
//    answered nor acknowledged, so the first click's statement waits for the engine to
//    give its link up (its user timeout, half a minute); the clicks after it open the
//    link again within one connection timeout, or are held off at once.
// Every click: exactly one box, beginning with the case's words, one line in the error
// log (a read's), at most one wait, and then what the case says the window shows.
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/Connection.h"

namespace lostlinks {

enum class Loss {
    RelayHolding,  // the relay stops answering
    Silent,        // the network goes silent
};

const char* lossName(Loss loss);
// Why `loss` cannot be made here; empty when it can.
QString unavailable(Loss loss);
std::string lossTestName(const ::testing::TestParamInfo<Loss>& info);

struct LostCase {
    const char* name;
    std::function<void()> before;  // with the link up (may be empty)
    std::function<void()> act;     // the click, the link lost
    QString box;                   // "title|text", its first words
    std::function<void()> after;   // what the window shows after the box (may be empty)
    int questions = 0;             // questions the click asks first (answered by the case)
};

// How a silent network's silence is first met: by the first click's statement, which
// waits for the engine to give it up (half a minute), or by a timer's read (as the
// notices' timers meet it, within their short bound), after which every click opens its
// link again, waiting one connection timeout at most.
enum class SilenceMet { ByTheClick, ByATimer };

// Runs `cases` with the link to the tests' server lost as `loss` loses it. `route` opens
// the connections the windows read on with the values it is given: `program` through
// the relay or the network, with a connection timeout of 2 s.
// A relay's cases each go through a relay of their own (a server of its own to the
// connections' memory, so no case meets another's hold-off): route, before, the relay
// stops answering, the click. A silent network's cases share one network, its silence
// waited for once: every case's before first, then the silence, then the clicks in turn.
// At the end `route` opens them again on the server itself.
void runLost(Loss loss, const ado::ConnectionValues& program,
             const std::function<void(const ado::ConnectionValues&)>& route,
             const std::vector<LostCase>& cases, SilenceMet met = SilenceMet::ByTheClick);

// A `route` for windows that read on the shared modules' connection (sm::Module()).
void routeModule(const ado::ConnectionValues& values);

// The boxes shown since ui::script was cleared: "title|text".
QStringList shownBoxes();

}  // namespace lostlinks

// Instantiates `suite` (a test with the parameter lostlinks::Loss) for both losses.
#define INSTANTIATE_LOSSES(suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Losses, suite,                                                             \
                             ::testing::Values(lostlinks::Loss::RelayHolding, lostlinks::Loss::Silent), \
                             lostlinks::lossTestName)
