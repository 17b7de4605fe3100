#pragma once

// Starts the program: the data module on the database file in the working directory, then the login.
int RunPotkit(int argc, char** argv);
// The application's names, under which its settings are kept.
void NameApplication();
