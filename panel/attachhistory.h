// SPDX-License-Identifier: MIT
// The program's window as it runs: Form1 with the history of its ticks attached.
#pragma once

class Form1;
class HistoryController;

// Gives `panel` its history (owned by the panel): every tick it measures goes into it, with the
// PWM setting last sent.
HistoryController *attachHistory(Form1 &panel);
