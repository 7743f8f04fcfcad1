/*
 * Declares Show, which ViewUser.cpp in doc calls through this header.
 */
#pragma once

int Show();
