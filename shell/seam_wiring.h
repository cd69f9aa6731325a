#pragma once
// The one place where the program installs, at start-up, every seam whose filling
// library is built: each library that fills seams of the libraries below it offers
// one Install...Seams() function, and InstallProgramSeams calls them all. A library
// that comes to fill a seam adds its call here (and its seam to the wiring test).

void InstallProgramSeams();
