RCDEFINES = -DB
include A.MAK
