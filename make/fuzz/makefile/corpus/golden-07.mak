X = 2
!MESSAGE $(X)
