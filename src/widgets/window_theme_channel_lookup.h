#pragma once

class WindowThemeChannel;

// The window-theme channel the screens talk to: the one the root provided, else the process's
// own "orvane/window_theme" channel that the runner's window answers.
WindowThemeChannel *windowThemeChannel();
