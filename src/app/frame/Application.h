#pragma once

#include <QApplication>

// The program's application: one boundary for every event the event loop delivers. An error that no
// handler caught (one thrown while a window paints, say) ends the delivery of that event, is shown in the
// default error box and leaves the program running.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error met where no handler runs (an event the boundary caught, a cell a grid could not show
// while painting) in the default error box: once per distinct message in a run, as such an error comes
// back at every repaint, and after the event being delivered has ended, as a box opened in the middle of
// a paint would be painted over by it.
void ShowErrorOnce(const QString& message);

// Starts the program: the data module on the database file in the working directory, then the login.
// With --user-data (the desktop entry's way) the working directory is first the user data folder, made
// for this user alone when missing.
int RunPotkit(int argc, char** argv);
// The application's names, under which its settings are kept, the desktop entry it belongs to, and the
// program's icon on every window.
void NameApplication();
