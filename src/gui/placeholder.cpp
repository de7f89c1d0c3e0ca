// Placeholder until the first gui module lands.
