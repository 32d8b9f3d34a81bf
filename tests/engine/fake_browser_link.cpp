// The console tests' fake browser, built once more for the engine tests.
#include "tests/console/fake_browser.cpp"
