// Keeps the UI library non-empty while its pieces are added.
