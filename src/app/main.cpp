/*
 * Program entry point: hands the arguments to app::Skyvane and returns its result.
 */
#include "app/Skyvane.h"

int main(int argc, char** argv) { return app::Skyvane(argc, argv); }
