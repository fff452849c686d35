// The page's text table.
