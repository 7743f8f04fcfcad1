/*
 * Declares Load, which takes no input and returns a plain int.
 */
#pragma once

int Load();
