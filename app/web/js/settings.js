// The settings: the three sections the program keeps, every value a text.

let AJ = { general: {}, recibir: {}, llamada: {} };
