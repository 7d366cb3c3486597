// A script given to the launcher in place of the main script.
BramblecoveBindingsC.trackCount("other_script", BramblecoveBindingsC.getUserDisplayName(),
                                "", "", "", "", "", "", 1);
