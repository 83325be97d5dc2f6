// Headless runner.
