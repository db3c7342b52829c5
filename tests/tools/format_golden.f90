! Golden table of formatted output, written by gfortran, for the tests of
! the record formatter (tests/unit/common/test_format_golden.cpp).
!
! Each case is printed as
!   @@ FORMAT <format text>
!   @@ I <integer>                     one line per value, in order
!   @@ R <IEEE bits in hex> <readable>
!   @@ A <length> <text>
!   @@ OUTPUT
!   <the lines the WRITE statement produced, exactly>
!   @@ END
! The WRITE under test goes to standard output between the OUTPUT and END
! markers, so the table holds what a formatted WRITE puts in a file,
! trailing blanks included.  Regenerate with tests/tools/make_format_golden.sh.
module golden
  use, intrinsic :: iso_fortran_env, only: int64
  implicit none
contains
  subroutine hdr(f)
    character(*), intent(in) :: f
    write(*, '(A)') '@@ FORMAT ' // f
  end subroutine
  subroutine vi(n)
    integer, intent(in) :: n
    write(*, '(A,I0)') '@@ I ', n
  end subroutine
  subroutine vr(x)
    real(8), intent(in) :: x
    write(*, '(A,Z16.16,1X,ES26.17E3)') '@@ R ', transfer(x, 0_int64), x
  end subroutine
  subroutine va(s)
    character(*), intent(in) :: s
    write(*, '(A,I0,1X,A)') '@@ A ', len(s), s
  end subroutine
  subroutine body()
    write(*, '(A)') '@@ OUTPUT'
  end subroutine
  subroutine done()
    write(*, '(A)') '@@ END'
  end subroutine

  ! No values.
  subroutine c0(f)
    character(*), intent(in) :: f
    call hdr(f); call body()
    write(*, f)
    call done()
  end subroutine
  ! Reals.
  subroutine cr(f, x)
    character(*), intent(in) :: f
    real(8), intent(in) :: x(:)
    integer :: k
    call hdr(f)
    do k = 1, size(x)
      call vr(x(k))
    end do
    call body()
    write(*, f) x
    call done()
  end subroutine
  ! Integers.
  subroutine ci(f, n)
    character(*), intent(in) :: f
    integer, intent(in) :: n(:)
    integer :: k
    call hdr(f)
    do k = 1, size(n)
      call vi(n(k))
    end do
    call body()
    write(*, f) n
    call done()
  end subroutine
  ! One text value.
  subroutine ca(f, s)
    character(*), intent(in) :: f, s
    call hdr(f); call va(s); call body()
    write(*, f) s
    call done()
  end subroutine
  ! Integer, real, integer, real, ...
  subroutine cir(f, n, x)
    character(*), intent(in) :: f
    integer, intent(in) :: n(:)
    real(8), intent(in) :: x(:)
    integer :: k
    call hdr(f)
    do k = 1, size(n)
      call vi(n(k)); call vr(x(k))
    end do
    call body()
    write(*, f) (n(k), x(k), k = 1, size(n))
    call done()
  end subroutine
  ! One integer, then reals.
  subroutine c1r(f, n, x)
    character(*), intent(in) :: f
    integer, intent(in) :: n
    real(8), intent(in) :: x(:)
    integer :: k
    call hdr(f); call vi(n)
    do k = 1, size(x)
      call vr(x(k))
    end do
    call body()
    write(*, f) n, x
    call done()
  end subroutine
  ! Values m * 10**e, m in [1, 10) with up to 16 digits, e in -30..30, half of them negative.
  subroutine lcg_values(x)
    real(8), intent(out) :: x(:)
    integer(int64) :: s
    integer :: k, e
    real(8) :: m
    s = 12345_int64
    do k = 1, size(x)
      s = modulo(s * 6364136223846793005_int64 + 1442695040888963407_int64, huge(s))
      m = 1d0 + 9d0 * real(modulo(s, 10000000000000_int64), 8) / 1d13
      s = modulo(s * 6364136223846793005_int64 + 1442695040888963407_int64, huge(s))
      e = int(modulo(s, 61_int64)) - 30
      x(k) = m * 10d0**e
      if (modulo(k, 2) == 0) x(k) = -x(k)
    end do
  end subroutine
end module

program format_golden
  use golden
  use, intrinsic :: ieee_arithmetic
  implicit none
  real(8) :: nan, inf, mzero, tiny_sub, rnd(120)
  integer :: i
  nan = ieee_value(nan, ieee_quiet_nan)
  inf = ieee_value(inf, ieee_positive_inf)
  mzero = sign(0d0, -1d0)
  tiny_sub = 4.9406564584124654d-324

  ! ---- I editing
  call ci('(I5)', [0, 7, -7, 12345, -1234, 123456, -12345])
  call ci('(I1)', [0, 5, -1, 10])
  call ci('(I5.3)', [7, -7, 0, 12345])
  call ci('(I3.3)', [-7, 999])
  call ci('(I4.0)', [0, 5])
  call ci('(I0)', [0, -42, 123456789])
  call ci('(I0.3)', [5, -5])
  call ci('(I11)', [2147483647, -2147483647 - 1])
  call ci('(I10)', [-2147483647 - 1])
  call ci('(3I4)', [1, 2, 3, 4, 5])
  call ci('(i3,1x,i3)', [1, 2])

  ! ---- F editing
  call cr('(F8.3)', [0d0, 1d0, -1d0, 0.5d0, -0.5d0, 3.14159265d0, 1234.5678d0, 9999.9995d0, -999.9995d0, 1d10])
  call cr('(F4.2)', [0.5d0, -0.5d0, 9.999d0, 0.999d0, 0.004d0, -0.004d0])
  call cr('(F3.2)', [0.5d0, -0.5d0, 0.995d0, 0d0])
  call cr('(F6.3)', [0.99999d0])
  call cr('(F5.3)', [0.99999d0, 0.00049d0, -0.0005d0])
  call cr('(F5.2)', [mzero, -0.001d0, 0.125d0, 0.375d0, 2.675d0, -2.675d0])
  call cr('(F2.0)', [0.4d0, -0.4d0, 0d0, 9.5d0])
  call cr('(F3.0)', [0.4d0, -0.4d0, 2.5d0, 3.5d0, -2.5d0, 99.5d0])
  call cr('(F1.0)', [0d0, 0.4d0])
  call cr('(F10.0)', [1d9, -1d9, 123.5d0])
  call cr('(F0.3)', [0.5d0, -12.5d0, 0d0, 1234.0625d0])
  call cr('(F0.0)', [3d0, 0d0])
  call cr('(F15.2)', [1.23456789d6, -1d-3, 1d12, 1d13])
  call cr('(F25.10)', [1d0/3d0, -2d0/3d0])
  call cr('(F30.2)', [1d20, 12345678901234567890d0])
  call cr('(F40.30)', [0.1d0])
  call cr('(F10.2)', [1d300, tiny_sub, -1d-300])
  call cr('(F7.3)', [999999986991104.0d0, 0.5d-3, 0.4999d-3])
  call cr('(F6.1,F6.1)', [99999.95d0, 9999.95d0])
  call cr('(1PF8.3)', [1.5d0, -1.5d0, 0d0])
  call cr('(2PF10.3)', [1.23456789d0])
  call cr('(1PF6.3)', [0.05d0, 0.00005d0])
  call cr('(-1PF8.3)', [12345.6d0, 0.5d0])
  call cr('(-3PF8.1)', [12345.6d0, 12355.6d0])
  call cr('(1PE10.3,F8.3,0PF8.3,E12.4)', [1.5d0, 1.5d0, 1.5d0, 1.5d0])
  call cr('(F0.2,"|",F0.2)', [-0.001d0, 0.004d0])

  ! ---- E and D editing
  call cr('(E12.4)', [0d0, 1d0, -1d0, 1.7d100, 1.7d-100, 1d99, 1d-99, 9.99996d99, 0.1d0, 123456.789d0, -1d-5])
  call cr('(E12.4)', [huge(1d0), tiny(1d0), tiny_sub, 0.5d0, 0.99995d0, 0.999949d0])
  call cr('(E10.4)', [1d0, -1d0, 0d0])
  call cr('(E9.4)', [1d0, -1d0])
  call cr('(E8.3)', [0d0, 1d100, -1d100])
  call cr('(E9.2)', [1d100, -1d100])
  call cr('(E10.3)', [1d-310, 1d300, -1d-100, mzero])
  call cr('(E11.3)', [9.9995d99, 9.9994d99, 9.9996d99])
  call cr('(E12.4E3)', [1d-200, 1.5d0, -1d100])
  call cr('(E12.4E1)', [1d5, 1d10, 1d-9, 1d-10])
  call cr('(E14.5E4)', [1d-300, 6.02214076d23])
  call cr('(E30.20)', [1d0/3d0])
  call cr('(1PE12.4)', [9.99996d0, 9.99994d0, 0d0, mzero, -3.25d0, 1d100, 1d-100, 1d-99, 9.999996d-100])
  call cr('(1PE15.5)', [0d0, -123.456d0, -1d-300, 1.7d100, -1.7d100, 999999986991104.0d0])
  call cr('(1PE9.2)', [-1d100, -1.5d0, 1d100])
  call cr('(1PE11.3E3)', [1d-5, 1d300])
  call cr('(1PE25.17)', [0.1d0, 1d0/3d0])
  call cr('(1PE13.6)', [1d15, 1.0000005d0, 2.0000005d0, -0.5d0])
  call cr('(-1PE12.4)', [1.5d0, -1.5d0])
  call cr('(2PE12.4)', [1.5d0, 0d0])
  call cr('(-2PE12.4)', [1.5d0])
  call cr('(3PE10.2)', [1.5d0])
  call cr('(-2PE12.3,E12.3)', [12345.6d0, 12345.6d0])
  call cr('(D12.4)', [1d5, -1d-5, 1d100])
  call cr('(1PD14.5)', [1d5, 0d0])
  call cr('(1pe12.4,e12.4,0pe12.4)', [2.5d0, 2.5d0, 2.5d0])

  ! ---- not-a-number and infinities
  call cr('(F1.0)', [nan, inf, -inf])
  call cr('(F2.1)', [nan, inf, -inf])
  call cr('(F3.1)', [nan, inf, -inf])
  call cr('(F4.1)', [nan, inf, -inf])
  call cr('(F7.1)', [inf, -inf])
  call cr('(F8.1)', [nan, inf, -inf])
  call cr('(F9.1)', [inf, -inf])
  call cr('(F10.1)', [inf, -inf, -nan])
  call cr('(E12.4)', [nan, inf, -inf])
  call cr('(1PE15.5)', [-nan, inf])
  call cr('(1PE8.1)', [inf, -inf])

  ! ---- A editing, text, X, slash, colon
  call ca('(A)', 'hello')
  call ca('(A3)', 'hello')
  call ca('(A8)', 'hi')
  call ca('(A5)', 'hello')
  call ca('(2X,A)', '')
  call ca('(A,2X)', 'q')
  call ca('(" [",A,"] ")', ' padded ')
  call ca('(A6,"|")', 'a''b"c')
  call c0('(''ab'',3X,''cd'')')
  call c0('(5X,''x'')')
  call c0('(5X)')
  call c0('(''a'',5X)')
  call c0('(''It''''s'',1X,"say ""hi""")')
  call c0('(/)')
  call c0('(''a'',/,''b'')')
  call c0('(3/,''x'')')
  call c0('(/////,''x'')')
  call c0('(''a'',2X,/,2X,''b'')')
  call c0('(''a'',:,I3,''b'')')
  call c0('(''x'',I3,''y'')')
  call ci('(''a'',:,I3,''b'')', [1])
  call ci('(I3,:,'' more'')', [1])
  call ci('(I3,5X)', [4])
  call ci('(I3,5X,''a'')', [4])
  call ci('(I3,5X,/,2X,I3)', [4])
  call ci('(I3,3X,/,''b'')', [1])
  call ci('(I2,3X)', [1, 2])
  call c0('(''#'',192(''=''))')

  ! ---- repeat counts, reversion, running out of values
  call cir('(2(I3,1PE10.2))', [1, 3, 5], [2d0, 4d0, 6d0])
  call hdr('(1PE10.2,2(I3,E10.2))')
  call vr(1d0); call vi(2); call vr(3d0); call vi(4); call vr(5d0); call vi(6); call vr(7d0); call vi(8); call vr(9d0)
  call body()
  write(*, '(1PE10.2,2(I3,E10.2))') 1d0, 2, 3d0, 4, 5d0, 6, 7d0, 8, 9d0
  call done()
  call cr('(E10.2,1P,(E10.2))', [1d0, 2d0, 3d0, 4d0])
  call cr('(1PE10.2,(0PF8.2,E10.2))', [1d0, 2d0, 3d0, 4d0, 5d0])
  call ci('(2(I3),I4)', [1, 2, 3, 4, 5])
  call ci('(I3,(2I3))', [1, 2, 3, 4, 5, 6])
  call ci('(I3,2(I3),(I4,1X))', [1, 2, 3, 4, 5, 6])
  call ci('(I3,2(I3,(I4,1X)))', [1, 2, 3, 4, 5, 6, 7, 8])
  call ci('(2(/,I3))', [1, 2, 3])
  call ci('(3(I3))', [1, 2])
  call ci('(I3,2(''a'',I2))', [1, 2])
  call ci('(I3,2(''a'',I2),''z'')', [1, 2, 3])
  call ci('(I3,'' X'',I3,'' Y'')', [1])
  call ci('(''<'',2(I2,''|''),''>'')', [1, 2, 3, 4, 5])
  call ci('(2(2(I2,'',''),''/''))', [1, 2, 3, 4, 5, 6, 7, 8, 9])
  call ci('(I2,2(I3,2(I4)))', [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12])
  call ci('(I5)', [(i, i = 1, 3)])
  call cr('(3F6.2)', [1d0, 2d0, 3d0, 4d0, 5d0, 6d0, 7d0])
  call c1r('(/,5X,'' SURFACE ELEVATION VALUES''/(4(I5,1X,1PE12.4)))', 1, [1.5d0])
  call hdr('(/,5X,'' SURFACE ELEVATION VALUES''/(4(I5,1X,1PE12.4)))')
  do i = 1, 10
    call vi(i); call vr(100d0 + 0.25d0 * i)
  end do
  call body()
  write(*, '(/,5X,'' SURFACE ELEVATION VALUES''/(4(I5,1X,1PE12.4)))') (i, 100d0 + 0.25d0 * i, i = 1, 10)
  call done()

  ! ---- formats of the listings and series
  call ci('(/,5X,''NTERM (# OF NONZERO TERMS IN SYS. MAT.) = '',I8)', [1234])
  call ci('(/,5X,''NTERM (# OF NONZERO TERMS IN SYS. MAT.) = '',I8)', [123456789])
  call c0('(/,5X,''NTERM (# OF NONZERO TERMS IN SYS. MAT.) = '',I8)')
  call hdr('(I6,2(1PE13.6),I6,1PE10.3)')
  call vi(12); call vr(0.25d0); call vr(3.5d0); call vi(4); call vr(1.25d0)
  call body()
  write(*, '(I6,2(1PE13.6),I6,1PE10.3)') 12, 0.25d0, 3.5d0, 4, 1.25d0
  call done()
  call hdr('(I6,2(1PE13.6),I6,1PE10.3,2(1PE13.6),2(1PE13.5),2(1PE10.3),        7(1PE11.3),1PE10.3)')
  call vi(1234567); call vr(1d15); call vr(-0d0); call vi(50); call vr(2.5d0)
  call vr(1.1d0); call vr(-2.2d0); call vr(3.3d-7); call vr(-4.4d8); call vr(5.5d0); call vr(6.6d0)
  call vr(-7.7d0); call vr(8.8d0); call vr(9.9d0); call vr(-1d-100); call vr(1d100); call vr(-1.5d0)
  call vr(2.5d0); call vr(0d0)
  call body()
  write(*, '(I6,2(1PE13.6),I6,1PE10.3,2(1PE13.6),2(1PE13.5),2(1PE10.3),        7(1PE11.3),1PE10.3)') &
      1234567, 1d15, -0d0, 50, 2.5d0, 1.1d0, -2.2d0, 3.3d-7, -4.4d8, 5.5d0, 6.6d0, -7.7d0, 8.8d0, 9.9d0, &
      -1d-100, 1d100, -1.5d0, 2.5d0, 0d0
  call done()
  call c1r('(I10,2(1PE13.5),7(1PE13.5))', 7, [0.1d0, 2d0, 3d0, -4d0, 5d-3, 6d3, 7d0, 8d0, 9d0])
  call c1r('(I6,2(1PE11.3),2(11X,1PE13.5))', 3, [1d0, 2d0, -3d-3, 4d4])
  call c1r('(I7,4(4X,1PE17.9))', 100, [1d-2, 123.456789012d0, -4.5d-4, 5.5d0])
  call c1r('(I6,12(1PE10.2))', 5, [(0.5d0 * i - 3d0, i = 1, 12)])
  call c1r('(I7,6(1PE10.2),1PE12.4)', 9, [1d0, 2d0, 3d0, 4d0, 5d0, 6d0, 7d0])
  call c1r('(I6,2(1PE13.6),I6,12(1PE14.5E3))', 2, [1d0, 2d0])
  call hdr('(I6,2(1PE13.6),I6,12(1PE14.5E3))')
  call vi(2); call vr(1d0); call vr(2d0); call vi(3)
  do i = 1, 12
    call vr(10d0**(i * 20 - 130))
  end do
  call body()
  write(*, '(I6,2(1PE13.6),I6,12(1PE14.5E3))') 2, 1d0, 2d0, 3, (10d0**(i * 20 - 130), i = 1, 12)
  call done()
  call hdr('(I7,2(1PE10.3),5(I6),8(1PE11.3),4(0PF7.3),2(1PE11.3))')
  call vi(17); call vr(0.5d0); call vr(8.5d0)
  do i = 1, 5
    call vi(i)
  end do
  do i = 1, 8
    call vr(1.5d0 * i - 6d0)
  end do
  call vr(0.25d0); call vr(1d0); call vr(0d0); call vr(0.3333d0); call vr(12.5d0); call vr(0.01d0)
  call body()
  write(*, '(I7,2(1PE10.3),5(I6),8(1PE11.3),4(0PF7.3),2(1PE11.3))') 17, 0.5d0, 8.5d0, (i, i = 1, 5), &
      (1.5d0 * i - 6d0, i = 1, 8), 0.25d0, 1d0, 0d0, 0.3333d0, 12.5d0, 0.01d0
  call done()
  call hdr('(''#'',192(''=''),                                                     /,''#Total:'',20X,5(I6),&
      &4(11X,1PE11.3),28X,2(1PE11.3))')
  do i = 1, 5
    call vi(i * 11)
  end do
  call vr(1d3); call vr(2d-3); call vr(3d3); call vr(4d-3); call vr(5.5d0); call vr(6.5d0)
  call body()
  write(*, '(''#'',192(''=''),                                                     /,''#Total:'',20X,5(I6),&
      &4(11X,1PE11.3),28X,2(1PE11.3))') (i * 11, i = 1, 5), 1d3, 2d-3, 3d3, 4d-3, 5.5d0, 6.5d0
  call done()
  call cr('(1PE16.8,5000E16.7)', [1.5d0, 2d0, -3d-3, 4d10, 5d0])
  call ci('(''# TIME  '',1X,5000I16)', [1, 2, 3, 1, 2, 3])
  call ci('(''#'',I8)', [4])
  call c0('(21X,''#***** Cumulative flow volumes ***** '',                        /,''# Nstep    Deltat      Time  &
      &SeepageF'',                          ''  nansfDir  nansfNeu   Nudging  net (VTOT)'')')
  call c0('(18X,''#***** Detailed nudging "hydrograph" ***** '',/,''#nstep    deltat      time   in flux'')')
  call c0('(''#NSTP            DELTAT         TIME    POT. FLUX'',              ''    ACT. FLUX    OVL. FLUX    &
      &RET. FLUX    SEEP FLUX'',           ''    REC. FLUX     REC.VOL.'')')
  call cr('(/,'' TOTAL I VOL  TOTAL O VOL  STOR CHNG VOL'',''    M.BAL.ERR       REL. MBE'',/,1X,1PE11.3,2X,&
      &1PE11.3,2X,1PE13.5,'' | '',1PE16.8,3X,1PE18.10)', [1.25d0, -0.75d0, 0.5d0, 1d-12, -3.3d-10])
  call cr('(1X,''C F'',1X,8(1PE9.1))', [1d0, -2d0, 3d-5, 0d0, 5d5, -6d-6, 7d0, 8d100])
  call cr('(/,'' SUBSURFACE OUTFLOW AT SEEP. FACE BC''''S:'','' C F='',1PE8.1,'' P F='',1PE8.1,'' VOL='',&
      &1PE8.1)', [-1.5d-3, -2.5d-3, -3.5d-1])
  call hdr('(''#'',17X,'' ***** Surface vs subsurface diagnostics ***** '',        /,''#'',''NNOD    (# of surface &
      &nodes)            = '',I6,            /,''#'',''NCELL   (# of DEM cells)                = '',I6,            &
      &/,''#'',''AREATOT (total catchment surface area)  = '',1PE15.5)')
  call vi(25); call vi(16); call vr(1.6d5)
  call body()
  write(*, '(''#'',17X,'' ***** Surface vs subsurface diagnostics ***** '',        /,''#'',''NNOD    (# of surface &
      &nodes)            = '',I6,            /,''#'',''NCELL   (# of DEM cells)                = '',I6,            &
      &/,''#'',''AREATOT (total catchment surface area)  = '',1PE15.5)') 25, 16, 1.6d5
  call done()
  call cr('(//,1X,'' TOT CPU FOR THE SIMULATION           = '',0PF15.2,'' SECONDS  '',0PF6.2,'' %'',/,1X,&
      &'' TOT CPU FOR NONLINEAR SCHEME         = '',0PF15.2,'' SECONDS  '',0PF6.2,'' %'',/,1X,&
      &'' TOT CPU FOR OVERHEAD (SEE CODE DESC.)= '',0PF15.2,'' SECONDS  '',0PF6.2,'' %'')', &
      [12.345d0, 100d0, 10.5d0, 85.0526d0, 1.845d0, 14.9474d0])
  call cr('(1X,'' TOT CPU FOR RHS CALCULATION W/O BC''''S = '',0PF15.2,'' SECONDS  '',0PF6.2,'' %'')', &
      [0.125d0, 1.0125d0])
  call cr('(41X,''-----------'',9X,''-------'',/,41X,0PF11.2,'' SECONDS  '',0PF6.2,'' %'')', [9.995d0, 99.995d0])
  call ci('(/,'' HGFLAG:    (1)    (2)    (3)    (4)    (5)'',''    (6)    (7)    (8)    (9)'',/,8X,9(I6,1X))', &
      [0, 1, 22, 333, 4444, 55555, 666666, 7, 8])
  call cr('(/////,''  CUMULATIVE SEEPAGE FACE FLOW VOLUME     '',''       : '',1PE12.5,/,&
      &''  CUMULATIVE NON-ATM, NON-SF DIRICH FLOW V'',''OLUME  : '',1PE12.5)', [0d0, -1.25d2])
  call cr('(//,''  CUMULATIVE (TOTAL) MBE BASED ON CAERAS  '',1PE12.5,2X,1PE12.5,'' %'')', [1d-6, 2.5d-3])
  call hdr('( /,1X,'' TOTAL NUMBER OF TIME STEPS           = '',I8,/,1X,&
      &'' MINIMUM TIME STEP SIZE               = '',1PE15.5,'' AT TIME = '',1PE15.5)')
  call vi(42); call vr(1d-3); call vr(3.5d0)
  call body()
  write(*, '( /,1X,'' TOTAL NUMBER OF TIME STEPS           = '',I8,/,1X,&
      &'' MINIMUM TIME STEP SIZE               = '',1PE15.5,'' AT TIME = '',1PE15.5)') 42, 1d-3, 3.5d0
  call done()
  call ci('(  5X,''IOPT   (1 PICARD, 2 NEWTON)             = '',I6)', [1])
  call c1r('(  5X,''LAYER '',I3,5X,''ZRATIO = '',1PE13.5)', 3, [0.25d0])
  call ci('(1X,''RIGA = '',I6,'' TETRAEDRO = '',I6,''  AUMENTARE N1 '')', [17, 123])
  call ci('(1X,//,''RIGA = '',I6,'' TETRAEDRO = '',I6,''  AUMENTARE N1 '')', [17, 123])
  call ci('('' N. SURF. CELLS FOR DETAILED OUTPUT='',I7,2X,                   ''MAX. ALLOWED='',I7)', [2, 1])
  call ci('('' N. NODES ON SEEPAGE FACE'',I7,''='',I7,2X,                         ''MAX. ALLOWED='',I7)', [1, 5, 1])
  call ci('('' DIM. DI JA ='',I10,2X,''MAX. CONSENTITO='',I10)', [2147483647, 4853550])
  call c0('('' VALUE OF MAXLKP MUST BE AT LEAST 3'')')
  call c0('(//,'' INPUT ERROR : ZRATIO VALUES MUST SUM TO 1.0'')')
  call c0('(''# vtk DataFile Version 2.0'',                                /,''3D Unstructured Grid of Linear &
      &Triangles'',                     /,''ASCII'')')
  call hdr('(''DATASET UNSTRUCTURED_GRID'',                                 /, ''FIELD FieldData'',1x, i2,&
      &                                      /, ''TIME'', 1x, i1,1x,i1, 1x, ''double'',                            &
      &/, 1f18.5)')
  call vi(1); call vi(1); call vi(1); call vr(86400.125d0)
  call body()
  write(*, '(''DATASET UNSTRUCTURED_GRID'',                                 /, ''FIELD FieldData'',1x, i2,&
      &                                      /, ''TIME'', 1x, i1,1x,i1, 1x, ''double'',                            &
      &/, 1f18.5)') 1, 1, 1, 86400.125d0
  call done()
  call ci('(''POINTS'',1x, i8, '' float'')', [1234])
  call cr('(4x, 3(1pe16.8))', [0d0, 10.5d0, -3.25d0, 1d0, 2d0, 3d0])
  call cr('(4x, 3(1pe16.4))', [0.12345d0, 1d0, -1d0])
  call ci('(i1, 3x,i8,3x,i8,3x,i8,3x,i8)', [4, 0, 1, 2, 3])
  call ci('(''CELL_TYPES'',i8)', [6])
  call cr('(f16.7)', [0.5d0, 1d10, 9999999.99999994d0, -123.4567891d0])
  call ci('(''POINT_DATA'', 1x,i8,                                        /, ''SCALARS pressure float'',&
      &                                      /, ''LOOKUP_TABLE default'' )', [27])
  call hdr('(3(I7),6(1PE13.5))')
  call vi(1); call vi(2); call vi(3)
  do i = 1, 6
    call vr(i * 0.5d0)
  end do
  call body()
  write(*, '(3(I7),6(1PE13.5))') 1, 2, 3, (i * 0.5d0, i = 1, 6)
  call done()
  call ci('(I2,5X,I2)', [3, 12])

  ! ---- pseudo-random values of every magnitude, for the rounding of each form
  call lcg_values(rnd)
  call cr('(1PE13.6)', rnd)
  call cr('(E12.4)', rnd)
  call cr('(1PE10.3)', rnd)
  call cr('(F14.4)', rnd)
  call cr('(0PF7.3)', rnd(1:40) * 1d-28)
  call cr('(1PE16.8,E16.7)', rnd)
  call cr('(1PE25.17)', rnd(1:40))
  call ci('(/,5X,''HSPATM(0 SPAT. VAR. ATM BC, ELSE HOMO.) = '',I6)', [0])
end program
