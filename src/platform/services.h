#pragma once
// The one place where the platform implementation is chosen: components reach the
// platform only through these services.

namespace orlune::platform {

class UserDefaults;
class NotificationCenter;
class Dispatch;
class Workspace;
class KeyboardLayout;
class Beeper;
class Logger;
class EventTaps;
class EventPoster;
class Threads;
class Screens;
class WindowServer;
class AppShell;
class StatusBar;
class ImageAssets;
class PowerManagement;
class LoginItemService;
class SystemPreferences;
class Accessibility;
class HotKeys;
class ImageService;
class Pasteboard;
class Processes;
class WindowList;
class Alerts;
class ProgramFolders;
class FileSystem;
class ApplicationDirectory;
class LocalEventMonitors;
class FailureNotices;
class FileWatch;

struct Services {
  UserDefaults* defaults = nullptr;
  NotificationCenter* notifications = nullptr;  // the default centre
  Dispatch* dispatch = nullptr;
  Workspace* workspace = nullptr;
  KeyboardLayout* keyboardLayout = nullptr;
  Beeper* beeper = nullptr;
  Logger* logger = nullptr;

  // Event taps and the event pipeline:
  EventTaps* eventTaps = nullptr;
  EventPoster* eventPoster = nullptr;
  Threads* threads = nullptr;  // run loops and named threads

  // Screens, panels, status item, power, login item:
  Screens* screens = nullptr;
  WindowServer* windows = nullptr;
  AppShell* appShell = nullptr;
  StatusBar* statusBar = nullptr;
  ImageAssets* imageAssets = nullptr;
  PowerManagement* power = nullptr;
  LoginItemService* loginItem = nullptr;
  SystemPreferences* systemPreferences = nullptr;  // absent where the system has none

  // Accessibility and system hot keys:
  Accessibility* accessibility = nullptr;
  HotKeys* hotKeys = nullptr;

  // Images and pasteboard:
  ImageService* images = nullptr;
  Pasteboard* pasteboard = nullptr;  // the general pasteboard

  // Child processes, the on-screen window list, modal alerts:
  Processes* processes = nullptr;
  WindowList* windowList = nullptr;  // absent where the system offers none
  Alerts* alerts = nullptr;

  // Where the program's files go; the user's folders when absent (see folders.h).
  ProgramFolders* folders = nullptr;

  // Folders and application bundles:
  FileSystem* fileSystem = nullptr;
  ApplicationDirectory* applicationDirectory = nullptr;  // the installed applications

  // The program's own local event monitors:
  LocalEventMonitors* localMonitors = nullptr;

  // Failures told where the person looks; absent where nothing but the log would say them.
  FailureNotices* failureNotices = nullptr;
  // Changes other processes make to files (the stored settings' folder):
  FileWatch* fileWatch = nullptr;
};

// The installed services; installing replaces the previous set.
const Services& services();
void install(const Services& s);

// Shorthands for the most used services.
UserDefaults& defaults();
NotificationCenter& notifications();
Dispatch& dispatch();
Workspace& workspace();
ImageService& images();

}  // namespace orlune::platform
