#pragma once

#include "app/app_context.h"
#include "app/window_request.h"

class QWidget;

// Opens the tool window the request names, modally over opener, with the request's inputs in
// it (the resizer's source folder, the composer's background and batch, the looked-up address)
// and the paths it could not use said in a message over it; returns when it is closed. Every
// tool window takes files and folders dropped on it. With no tool, only the message (if any)
// is said, over opener.
void openToolWindow(QWidget* opener, AppContext context, const WindowRequest& request);

// Opens what the request asks for over the main window once the message loop runs, that is
// once the main window shows: the start as a tool's own button would open it.
void openWhenShown(QWidget* mainWindow, AppContext context, WindowRequest request);

// Lets the main window take dropped pictures and folders: the tool that fits them opens.
void takeDropsOnMainWindow(QWidget* mainWindow, AppContext context);
