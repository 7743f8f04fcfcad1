/*
 * Declares Open, which platform's AngledPort.cpp calls through this header.
 */
#pragma once

int Open();
