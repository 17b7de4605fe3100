/*
 * Passes the command line to RunPotkit and returns its exit code.
 */
#include "app/frame/Application.h"

int main(int argc, char** argv)
{
    return RunPotkit(argc, argv);
}
