// SPDX-License-Identifier: MIT
#pragma once

// How long the panel's window thread goes without handling an event while the port is opened
// and while the line is stuck: the real form and control on a pseudo-terminal, its far end read
// on a thread of its own so that the first byte is timed as it arrives.
struct WindowStalls {
    double clickToFirstByteMs = -1;
    double runMs = -1;       // longest stall from the click on Run to 300 ms into the stream
    double comMs = -1;       // from Com (the same port again) to 300 ms into the stream after it
    double stuckMs = -1;     // from a far end that stops reading, through Save, to the message
    bool stuckReported = false;
};

// Run, Com and Save on a stuck line, once each; needs an application object.
WindowStalls measureWindowStalls();
