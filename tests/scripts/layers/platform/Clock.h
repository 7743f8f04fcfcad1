/*
 * Declares Ticks, the call on which Value and Open both rest.
 */
#pragma once

int Ticks();
