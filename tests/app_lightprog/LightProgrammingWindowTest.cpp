// The progress window offscreen, following a programmer's events.
