// The game layer starts here.
