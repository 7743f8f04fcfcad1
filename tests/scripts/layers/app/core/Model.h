/*
 * Declares Value, the call through which doc and ui reach core.
 */
#pragma once

int Value();
